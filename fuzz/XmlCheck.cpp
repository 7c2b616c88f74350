/*
 * Decides whether a text is a well-formed UTF-8 XML document without a document type declaration,
 * and names the first problem with its byte offset. A first pass checks the encoding and every
 * character; a second walks the same text from the start, through the declaration, the
 * surroundings and the root element. The parsing methods share one position, move it past what
 * they accept and return false once a problem is recorded. The second pass relies on the first, as
 * it decodes characters without checking for bad sequences again.
 */
#include "fuzz/XmlCheck.h"

#include <cstdint>
#include <vector>

namespace fuzz {

namespace {

// The character at `at` decoded from UTF-8; gives its length in bytes, 0 for a sequence that is
// not UTF-8 (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t decode(std::string_view text, std::size_t at, std::uint32_t& character) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    std::size_t length = 0;
    // These bounds hold for the second byte only, where a bad range shows: after E0 a byte below
    // A0 would be overlong, after ED one above 9F a surrogate, after F0 one below 90 overlong,
    // after F4 one above 8F beyond U+10FFFF. Later bytes take the full 80 to BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Continuation bytes, C0 and C1 (which could only begin overlong forms) and F5 upwards
        // cannot lead a character.
        return 0;
    }
    if (at + length > text.size())
        return 0;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For E2 82
    // AC the value goes 0x2, 0x82, 0x20AC.
    character = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
        character = character << 6 | (next & 0x3F);
    }
    return length;
}

bool isXmlCharacter(std::uint32_t c) {
    // Surrogates are left out although decode refuses them already, because a character reference
    // such as &#xD800; arrives here as a bare number.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool isNameStart(std::uint32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCharacter(std::uint32_t c) {
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Checker {
public:
    explicit Checker(std::string_view document) : text_(document) {}

    std::string run() {
        // Must come first: name() needs valid UTF-8 to move forward. On failure the position stays
        // at the offending character, so the message points there.
        if (!characters())
            return problem_;
        if (startsWith("\xEF\xBB\xBF"))
            at_ += 3; // a byte order mark may open a UTF-8 document
        // The space test keeps a target such as "<?xml-stylesheet" out of declaration();
        // miscellany() then reads it as an ordinary instruction.
        if (startsWith("<?xml") && at_ + 5 < text_.size() && isSpace(text_[at_ + 5]) && !declaration())
            return problem_;
        if (!miscellany())
            return problem_;
        if (startsWith("<!DOCTYPE"))
            fail("document type declaration");
        else if (!startsWith("<"))
            fail("no root element");
        else if (root() && miscellany() && at_ != text_.size())
            fail("content after the root element");
        return problem_;
    }

private:
    bool fail(const char* what) {
        // Only the first problem is kept, so a caller may fail again with a more general message
        // without hiding the precise one. Returning false lets callers write "return fail(...)".
        if (problem_.empty())
            problem_ = std::string(what) + " at byte " + std::to_string(at_);
        return false;
    }
    // The first character is compared alone first: most places begin with none of the pieces.
    bool startsWith(std::string_view piece) const {
        // The piece must not be empty, as its first byte is read. Near the end of the text substr
        // gives a shorter view, which compares unequal.
        return at_ < text_.size() && text_[at_] == piece[0] && text_.substr(at_, piece.size()) == piece;
    }
    bool atEnd() const { return at_ >= text_.size(); }
    bool skipSpace() {
        const std::size_t start = at_;
        while (!atEnd() && isSpace(text_[at_]))
            ++at_;
        // Tells whether there was any space, for the places where the grammar demands some.
        return at_ != start;
    }
    bool expect(std::string_view piece, const char* what) {
        if (!startsWith(piece))
            return fail(what);
        at_ += piece.size();
        return true;
    }

    // Every character of the text is UTF-8 and an XML character.
    bool characters() {
        while (!atEnd()) {
            const auto byte = static_cast<unsigned char>(text_[at_]);
            if (byte >= 0x20 && byte < 0x80) {
                ++at_;
                continue;
            }
            std::uint32_t c = 0;
            const std::size_t length = decode(text_, at_, c);
            if (length == 0)
                return fail("not UTF-8");
            if (!isXmlCharacter(c))
                return fail("not an XML character");
            at_ += length;
        }
        // Back to the start for the parsing pass.
        at_ = 0;
        return true;
    }

    bool name(std::string_view* taken = nullptr) {
        const std::size_t start = at_;
        std::uint32_t c = 0;
        // The comma expression decodes into c and then tests it. The position does not move here:
        // the loop below takes this character too, since every name start is also a name
        // character.
        if (atEnd() || !isNameStart((decode(text_, at_, c), c)))
            return fail("not a name");
        while (!atEnd()) {
            const char ascii = text_[at_];
            // A shortcut past decode for the common characters; the result is the same without it.
            if ((ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z') || (ascii >= '0' && ascii <= '9')) {
                ++at_;
                continue;
            }
            const std::size_t length = decode(text_, at_, c);
            if (!isNameCharacter(c))
                break;
            at_ += length;
        }
        if (taken)
            *taken = text_.substr(start, at_ - start);
        return true;
    }

    bool equals() {
        skipSpace();
        if (!expect("=", "no '='"))
            return false;
        skipSpace();
        return true;
    }

    // A quoted value whose characters `allowed` accepts, without its quotes.
    template <class Allowed>
    bool quoted(std::string_view* value, Allowed allowed) {
        if (atEnd() || (text_[at_] != '"' && text_[at_] != '\''))
            return fail("value not quoted");
        const char quote = text_[at_++];
        const std::size_t start = at_;
        while (!atEnd() && text_[at_] != quote) {
            if (!allowed(text_[at_]))
                return fail("character not allowed in the value");
            ++at_;
        }
        if (atEnd())
            return fail("value not closed");
        *value = text_.substr(start, at_ - start);
        ++at_;
        return true;
    }

    bool declaration() {
        at_ += 5;
        skipSpace();
        std::string_view value;
        if (!expect("version", "no version") || !equals() ||
            !quoted(&value, [](char c) { return c == '.' || (c >= '0' && c <= '9'); }))
            return false;
        // The value holds only digits and dots by now, so this accepts "1.0" or "1.10" and refuses
        // "1." for its length and "1.0.1" for its second dot.
        if (value.size() < 3 || value.substr(0, 2) != "1." || value.find('.', 2) != std::string_view::npos)
            return fail("not an XML 1 version");
        // Space is optional before "?>" but required before a further item, so it is remembered
        // here and judged once it is known what follows.
        bool spaced = skipSpace();
        if (startsWith("encoding")) {
            if (!spaced)
                return fail("no space before the encoding");
            at_ += 8;
            if (!equals() || !quoted(&value, [](char c) {
                    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
                }))
                return false;
            if (value != "UTF-8" && value != "utf-8")
                return fail("an encoding other than UTF-8");
            spaced = skipSpace();
        }
        if (startsWith("standalone")) {
            if (!spaced)
                return fail("no space before standalone");
            at_ += 10;
            if (!equals() || !quoted(&value, [](char c) { return c >= 'a' && c <= 'z'; }))
                return false;
            if (value != "yes" && value != "no")
                return fail("standalone neither yes nor no");
            skipSpace();
        }
        return expect("?>", "declaration not closed");
    }

    bool comment() {
        // The search starts behind "<!--", so the opening's own hyphens cannot serve as the end,
        // as in "<!-->".
        const std::size_t end = text_.find("--", at_ + 4);
        if (end == std::string_view::npos)
            return fail("comment not closed");
        at_ = end;
        // The first "--" must be the one that closes. A comment ending in "--->" therefore fails,
        // as a hyphen follows the first pair.
        if (end + 2 >= text_.size() || text_[end + 2] != '>')
            return fail("'--' inside a comment");
        at_ = end + 3;
        return true;
    }

    bool instruction() {
        at_ += 2;
        std::string_view target;
        if (!name(&target))
            return false;
        // Setting bit 0x20 makes ASCII letters lower case, so "XML" and "Xml" are refused as well.
        // A declaration anywhere but at the start also ends here.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
            return fail("instruction named xml");
        // A target may be closed at once; anything else after it must be set off by space.
        if (startsWith("?>")) {
            at_ += 2;
            return true;
        }
        if (!skipSpace())
            return fail("no space after the instruction's target");
        const std::size_t end = text_.find("?>", at_);
        if (end == std::string_view::npos)
            return fail("instruction not closed");
        at_ = end + 2;
        return true;
    }

    bool cdata() {
        const std::size_t end = text_.find("]]>", at_ + 9);
        if (end == std::string_view::npos)
            return fail("CDATA section not closed");
        at_ = end + 3;
        return true;
    }

    bool reference() {
        ++at_;
        if (startsWith("#")) {
            ++at_;
            const bool hex = startsWith("x");
            if (hex)
                ++at_;
            std::uint32_t value = 0;
            std::size_t digits = 0;
            for (; !atEnd(); ++at_, ++digits) {
                const char c = text_[at_];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0)
                    break;
                // Once past 0x10FFFF the value stops growing, so a long reference cannot wrap
                // round to a valid character. &#x100000041; stays at 0x1000000 and is refused
                // below, where 32 bits would have wrapped to 0x41.
                value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
            // Without digits this reports its own message; with a missing ";" the message from
            // expect stands, being the first.
            if (digits == 0 || !expect(";", "character reference not closed"))
                return fail("not a character reference");
            if (!isXmlCharacter(value))
                return fail("reference to a character that is not an XML character");
            return true;
        }
        std::string_view entity;
        if (!name(&entity) || !expect(";", "entity reference not closed"))
            return false;
        // With document type declarations refused in run(), no entity can be declared, which
        // leaves XML's five predefined ones.
        if (entity != "lt" && entity != "gt" && entity != "amp" && entity != "apos" && entity != "quot")
            return fail("undeclared entity");
        return true;
    }

    // Separate from quoted() because references have to be parsed here. The other kind of quote
    // and '>' may stand in the value as they are.
    bool attributeValue() {
        if (atEnd() || (text_[at_] != '"' && text_[at_] != '\''))
            return fail("attribute value not quoted");
        const char quote = text_[at_++];
        for (;;) {
            if (atEnd())
                return fail("attribute value not closed");
            const char c = text_[at_];
            if (c == quote) {
                ++at_;
                return true;
            }
            if (c == '<')
                return fail("'<' in an attribute value");
            if (c == '&') {
                if (!reference())
                    return false;
            } else {
                ++at_;
            }
        }
    }

    // A start tag or empty-element tag; `empty` tells which.
    bool startTag(std::string_view& tag, bool& empty) {
        ++at_;
        if (!name(&tag))
            return false;
        std::vector<std::string_view> attributes;
        for (;;) {
            // Read before the closing checks, since space is optional before "/>" and ">" but not
            // before an attribute: <a b="1"c="2"> fails at c.
            const bool spaced = skipSpace();
            if (startsWith("/>")) {
                at_ += 2;
                empty = true;
                return true;
            }
            if (startsWith(">")) {
                ++at_;
                empty = false;
                return true;
            }
            if (!spaced)
                return fail("no space before an attribute");
            std::string_view attribute;
            if (!name(&attribute))
                return false;
            // Names are compared as written, prefix included, by a linear search of those already
            // seen in this tag.
            for (const std::string_view seen : attributes)
                if (seen == attribute)
                    return fail("attribute given twice");
            attributes.push_back(attribute);
            if (!equals() || !attributeValue())
                return false;
        }
    }

    bool endTag(std::string_view open) {
        at_ += 2;
        std::string_view tag;
        if (!name(&tag))
            return false;
        if (tag != open)
            return fail("end tag does not match");
        skipSpace();
        return expect(">", "end tag not closed");
    }

    // The root element with its content; elements open are kept on a list, not on the call stack.
    bool root() {
        std::vector<std::string_view> open;
        std::string_view tag;
        bool empty = false;
        if (!startTag(tag, empty))
            return false;
        if (!empty)
            open.push_back(tag);
        // The list is empty from the start for an empty-element root, and otherwise becomes empty
        // when the root's end tag is read. What follows is left to run().
        while (!open.empty()) {
            if (atEnd())
                return fail("element not closed");
            const char next = text_[at_];
            // Character data is passed byte by byte, which is sound within multi-byte characters
            // because their bytes are all 0x80 or above. A ']' stops here only so that "]]>" can
            // be noticed.
            if (next != '<' && next != '&' && next != ']') {
                ++at_; // character data
                continue;
            }
            bool fine = true;
            // The longer openings are tried before the shorter ones they begin with; otherwise
            // "<!" would catch comments and CDATA sections, and "<" everything.
            if (startsWith("</")) {
                fine = endTag(open.back());
                open.pop_back();
            } else if (startsWith("<!--")) {
                fine = comment();
            } else if (startsWith("<![CDATA[")) {
                fine = cdata();
            } else if (startsWith("<?")) {
                fine = instruction();
            } else if (startsWith("<!")) {
                fine = fail("declaration inside an element");
            } else if (startsWith("<")) {
                fine = startTag(tag, empty);
                if (fine && !empty)
                    open.push_back(tag);
            } else if (startsWith("&")) {
                fine = reference();
            } else if (startsWith("]]>")) {
                fine = fail("']]>' in character data");
            } else {
                // A ']' that does not begin "]]>" is plain data. Moving one byte at a time still
                // finds the end of "]]]>".
                ++at_;
            }
            if (!fine)
                return false;
        }
        return true;
    }

    // Spaces, comments and processing instructions, as they may stand around the root element.
    bool miscellany() {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                if (!comment())
                    return false;
            } else if (startsWith("<?")) {
                if (!instruction())
                    return false;
            } else {
                // Anything else is left for the caller to judge: before the root it must be a tag,
                // after it the end of the text.
                return true;
            }
        }
    }

    // Not owned: the tag and attribute names are views into it, so the document must outlive the
    // checker.
    std::string_view text_;
    std::size_t at_ = 0;
    std::string problem_;
};

} // namespace

// An empty result means that no problem was found. "<a></b>" gives "end tag does not match at byte
// 6", the position just after the wrong name.
std::string xmlProblem(std::string_view document) { return Checker(document).run(); }

} // namespace fuzz
