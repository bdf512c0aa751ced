/*
 * Checks a state block's frame, then runs the strict XML reader over its text. A callback copies
 * the root's name, index and scale attributes and each top-level PARAM's id and value into a
 * StateBlockText, and any failure gives no result.
 */
#include "StateBlockReader.h"

#include <cstring>

#include "StateNames.h"

namespace slg4
{
namespace
{
constexpr unsigned char kMagic[4] = { 'V', 'C', '2', '!' };

// Keeps the root's attributes of a block and its direct PARAM children.
bool collect (StateBlockText& result, int depth, const char* name, const char** attributes)
{
    if (depth == 0)
    {
        // Attributes come as name and value in turn, ending with nullptr; expat refuses duplicate
        // attributes as not well-formed, so each field is set at most once.
        for (auto** a = attributes; a[0] != nullptr; a += 2)
        {
            if (std::strcmp (a[0], pid::state::name) == 0)
                result.name = a[1];
            else if (std::strcmp (a[0], pid::state::index) == 0)
                result.index = a[1];
            else if (std::strcmp (a[0], pid::state::uiScale) == 0)
                result.uiScale = a[1];
        }
        return true;
    }
    // Returning true lets reading go on past deeper or differently named elements; returning false
    // would refuse the whole text.
    if (depth != 1 || std::strcmp (name, pid::state::param) != 0)
        return true;

    const char* id = nullptr;
    const char* value = "";
    for (auto** a = attributes; a[0] != nullptr; a += 2)
    {
        if (std::strcmp (a[0], pid::state::paramId) == 0)
            id = a[1];
        else if (std::strcmp (a[0], pid::state::paramValue) == 0)
            value = a[1];
    }
    if (id != nullptr)
        result.params.emplace_back (id, value);
    return true;
}
} // namespace

std::optional<StateBlockText> readStateBlock (const void* data, size_t size, const char* rootName)
{
    if (data == nullptr || size < 9 || rootName == nullptr)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (std::memcmp (bytes, kMagic, 4) != 0)
        return std::nullopt;
    // For example, length bytes 10 00 00 00 give 16, so the text is bytes 8 to 23 and byte 24 must
    // be zero, which needs a size of at least 25; size is at least 9 here, so size - 9 cannot
    // wrap.
    const size_t length =
        (size_t) bytes[4] | ((size_t) bytes[5] << 8) | ((size_t) bytes[6] << 16) | ((size_t) bytes[7] << 24);
    // Whole: the declared text and its zero byte lie inside the block.
    if (length == 0 || length > kMaxStateText || length > size - 9 || bytes[8 + length] != 0)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*> (bytes + 8);

    StrictXmlRules rules;
    rules.rootName = rootName;
    rules.maxBytes = kMaxStateText;
    StateBlockText result;
    if (! readStrictXml (text, length, rules,
                         [&result] (int depth, const char* name, const char** attributes)
                         { return collect (result, depth, name, attributes); }))
        return std::nullopt;
    return result;
}
} // namespace slg4
