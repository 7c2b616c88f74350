#pragma once
// The options text of a skin as its readers see it: sections and their keys, looked up by name.
//
// Threads: the user-interface thread, while a skin loads.

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Classes.h"

// A skin's options text, read once: a trimmed line "[name]" opens a section; "name=value" lines
// (both trimmed; a line without "=" has an empty value) belong to it; blank lines and lines
// starting with ";" are skipped, as is everything before the first section. Names keep their
// case; of two equal keys in a section the first counts; a repeated section continues the first.
class TvSkinOptions {
public:
    explicit TvSkinOptions(const TStrings& lines);
    // In file order.
    const std::vector<String>& Sections() const { return order_; }
    // The section's keys in file order, each once; empty for a missing section.
    const std::vector<String>& Keys(const String& section) const;
    bool Find(const String& section, const String& key, String& value) const;
    String ReadString(const String& section, const String& key, const String& defaultValue) const;

private:
    struct Section {
        std::vector<String> keys;
        std::vector<String> values;
        std::unordered_map<String, std::size_t> index;
    };
    const Section* section(const String& name) const;
    std::vector<String> order_;
    std::vector<Section> sections_;
    std::unordered_map<String, std::size_t> index_;
};
