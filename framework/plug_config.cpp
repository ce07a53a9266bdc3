/*
 * Splits text at whitespace and turns each "in-out" word into a pair, in the order given; repeated
 * pairs are kept.
 */
#include "framework/plug_config.h"

#include <cctype>
#include <sstream>

namespace iplug {

std::vector<ChannelIO> ParseChannelIO(const std::string& text) {
    std::vector<ChannelIO> result;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        const size_t dash = word.find('-');
        if (dash == std::string::npos || dash == 0 || dash + 1 >= word.size())
            continue;
        const std::string in = word.substr(0, dash);
        const std::string out = word.substr(dash + 1);
        auto allDigits = [](const std::string& s) {
            // At most three digits, so std::stoi below cannot go out of range and throw.
            if (s.empty() || s.size() > 3)
                return false;
            // "1-2-3" splits at its first dash, and the dash left in "2-3" rejects it here.
            for (char c : s)
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    return false;
            return true;
        };
        if (!allDigits(in) || !allDigits(out))
            continue;
        result.push_back({std::stoi(in), std::stoi(out)});
    }
    return result;
}

} // namespace iplug
