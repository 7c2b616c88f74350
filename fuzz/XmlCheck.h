#pragma once
// A well-formedness check of XML 1.0 documents for the harnesses that build documents: the whole
// text UTF-8 of XML characters only, an optional byte order mark and XML declaration, one root
// element whose tags nest and match, attributes quoted and unique within their element, character
// data without "<", a stray "&" or "]]>", references to the five predefined entities or to XML
// characters, CDATA sections, comments and processing instructions as the grammar allows them. A
// document type declaration is refused: the documents checked here never have one.

#include <string>
#include <string_view>

namespace fuzz {

// Why `document` is not well-formed, with the byte offset where that shows; "" when it is.
std::string xmlProblem(std::string_view document);

} // namespace fuzz
