#include "SettingsRules.h"

#include <cstring>

#include "NumberText.h"
#include "PluginProcessor.h"
#include "StateBlockReader.h"
#include "StrictXml.h"

namespace slg4
{
namespace
{
using lenient::Node;

// A stored value as JUCE's PropertiesFile holds it after reading: a text, or an element
// (which it keeps as one line of XML, and writes back as an element).
struct StoredValue
{
    juce::String text;
    const Node* element = nullptr;
};

// A key the application writes itself, with the room that its largest value takes as
// JUCE writes it, and the rule for what JUCE decodes from it (nullptr: nothing unsafe).
struct OwnKey
{
    const char* name;
    size_t roomBytes;
    size_t roomElements;
    bool (*judge) (const StoredValue&);
};

// The state block, framed: eight bytes before its text, a zero byte after.
constexpr size_t kMaxStoredSoundBytes = kMaxStateText + 9;
constexpr size_t kMaxStoredSoundCharacters = (kMaxStoredSoundBytes * 8 + 5) / 6;
// JUCE's AudioDeviceManager writes a few hundred bytes: a rate, a buffer size, two channel
// masks, device names and one element for each MIDI input.
constexpr size_t kAudioSetupRoomBytes = 64u << 10;
constexpr size_t kAudioSetupRoomElements = 256;
constexpr size_t kMaxChannelMaskDigits = 1024;
constexpr int kMaxBufferSize = 1 << 16;
// A VALUE element around a short value, with its line break.
constexpr size_t kShortValueRoomBytes = 256;
constexpr size_t kPathRoomBytes = 64u << 10;

bool storedSound (const StoredValue& v) { return v.element == nullptr && isStoredSound (v.text); }
bool windowCoordinate (const StoredValue& v) { return v.element == nullptr && isWindowCoordinate (v.text); }
// A text is no XML to JUCE either, which then starts from its default setup.
bool audioSetup (const StoredValue& v) { return v.element == nullptr || isAudioSetup (*v.element); }

constexpr OwnKey kWindowKeys[] = {
    { "filterState", kMaxStoredSoundCharacters + kShortValueRoomBytes, 1, storedSound },
    { "windowX", kShortValueRoomBytes, 1, windowCoordinate },
    { "windowY", kShortValueRoomBytes, 1, windowCoordinate },
    { "audioSetup", kAudioSetupRoomBytes, kAudioSetupRoomElements, audioSetup },
    { "shouldMuteInput", kShortValueRoomBytes, 1, nullptr },
    { "lastStateFile", kPathRoomBytes, 1, nullptr },
};

constexpr OwnKey kLanguageKeys[] = {
    { "sprak", kShortValueRoomBytes, 1, nullptr },
};

const OwnKey* ownKey (SettingsKind kind, const juce::String& name)
{
    auto find = [&name] (const auto& keys) -> const OwnKey*
    {
        for (const auto& key : keys)
            if (name == key.name)
                return &key;
        return nullptr;
    };
    return kind == SettingsKind::window ? find (kWindowKeys) : find (kLanguageKeys);
}

bool isAsciiDigits (const juce::String& s, int maxDigits)
{
    return s.isNotEmpty() && s.length() <= maxDigits && s.containsOnly ("0123456789");
}

// JUCE reads a settings file's root with its tag matched regardless of case, and so each
// stored value's element.
bool isElementNamed (const Node& node, const char* tag) { return ! node.isText() && node.tag.equalsIgnoreCase (tag); }

// Where JUCE's reading of a file ends: with its PROPERTIES root, or no good to JUCE.
bool readsAsProperties (const lenient::Reading& reading)
{
    return reading.outcome == lenient::Outcome::element && isElementNamed (reading.root, "PROPERTIES");
}

// The stored values the properties hold, each judged and measured as the next save
// writes it.
class Measure
{
public:
    explicit Measure (SettingsKind k)
        : kind (k)
    {
    }

    bool take (Node& value)
    {
        const auto* nameAttribute = value.attribute ("name");
        if (nameAttribute == nullptr || nameAttribute->isEmpty())
            return true; // JUCE drops it when it reads the file
        const auto name = *nameAttribute;

        // JUCE keeps the value's first child as one line of XML, else its "val" text.
        Node saved;
        saved.tag = "VALUE";
        saved.attributes.emplace_back ("name", name);
        StoredValue stored;
        if (! value.children.empty() && value.children.front().isText())
        {
            stored.text = lenient::escaped (value.children.front().text, false);
        }
        else if (! value.children.empty())
        {
            saved.children.push_back (std::move (value.children.front()));
        }
        else
        {
            // A save parses every value as XML and writes what parses as an element.
            const auto* val = value.attribute ("val");
            stored.text = val != nullptr ? *val : juce::String();
            auto parsed = lenient::read (stored.text);
            if (parsed.outcome == lenient::Outcome::refused)
                return false;
            if (parsed.outcome == lenient::Outcome::element)
                saved.children.push_back (std::move (parsed.root));
        }
        if (saved.children.empty())
            saved.attributes.emplace_back ("val", stored.text);
        else
            stored.element = &saved.children.front();

        // An element is kept as one line of XML at each reading, and lies two levels below
        // the root once saved.
        if (stored.element != nullptr
            && (lenient::oneLineWriteCrashes (*stored.element)
                || lenient::depthOf (*stored.element) + 2 > kMaxXmlDepth))
            return false;

        const auto* own = ownKey (kind, name);
        if (own != nullptr && own->judge != nullptr && ! own->judge (stored))
            return false;

        // What the next start's reading of it costs JUCE, written as the save writes it.
        const auto text = lenient::written (saved, 2);
        readingCost += lenient::read (text).scanSteps;
        if (readingCost > lenient::Limits().maxScanSteps)
            return false;

        const auto bytes = text.getNumBytesAsUTF8() + 2;
        const auto elements = lenient::elementCount (saved);
        if (own != nullptr && bytes <= own->roomBytes && elements <= own->roomElements)
            return true;
        otherBytes += bytes;
        otherElements += elements;
        return otherBytes <= kMaxSettingsBytes && otherElements <= kMaxSettingsElements;
    }

private:
    SettingsKind kind;
    size_t otherBytes = 0;
    size_t otherElements = 0;
    size_t readingCost = 0;
};
} // namespace

bool isStoredSound (const juce::String& value)
{
    if (value.isEmpty())
        return true;
    const int dot = value.indexOfChar ('.');
    const auto length = value.substring (0, dot);
    if (dot < 0 || ! isAsciiDigits (length, 10))
        return false;
    const auto bytes = (size_t) length.getLargeIntValue();
    if (bytes > kMaxStoredSoundBytes)
        return false;
    const auto characters = value.substring (dot + 1);
    return (size_t) characters.length() == (bytes * 8 + 5) / 6
           && characters.containsOnly (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
}

bool isWindowCoordinate (const juce::String& value)
{
    const auto digits = value.startsWithChar ('-') ? value.substring (1) : value;
    if (! isAsciiDigits (digits, 10))
        return false;
    const auto v = value.getLargeIntValue();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

bool isAudioSetup (const Node& setup)
{
    // JUCE's device manager reads nothing from an element of another name.
    if (! isElementNamed (setup, "DEVICESETUP"))
        return true;
    if (const auto* rate = setup.attribute ("audioDeviceRate"))
    {
        const auto r = readDecimal (rate->toStdString());
        if (! r.has_value() || ! (*r >= 0.0 && *r <= SlingrevProcessor::kMaxSampleRate))
            return false;
    }
    if (const auto* size = setup.attribute ("audioDeviceBufferSize"))
        if (! isAsciiDigits (*size, 6) || size->getIntValue() > kMaxBufferSize)
            return false;
    for (const char* mask : { "audioDeviceInChans", "audioDeviceOutChans" })
        if (const auto* bits = setup.attribute (mask))
            if (bits->length() > (int) kMaxChannelMaskDigits || ! bits->containsOnly ("01"))
                return false;
    return true;
}

bool isValidSettingsText (const char* text, size_t size, SettingsKind kind)
{
    if (text == nullptr || size == 0 || size > kMaxSettingsFileBytes || std::memchr (text, 0, size) != nullptr
        || ! isValidUtf8 (reinterpret_cast<const unsigned char*> (text), size))
        return false;

    // JUCE reads a file only when it holds more than two bytes, past a UTF-8 byte order
    // mark, and first reads the root's tag from the first 8192 bytes alone.
    if (size <= 2)
        return false;
    const size_t mark = std::memcmp (text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    const std::string head (text + mark, std::min<size_t> (size, 8192) - mark);
    text += mark;
    size -= mark;
    if (! readsAsProperties (lenient::read (head.c_str(), head.size(), {}, true)))
        return false;

    auto whole = lenient::read (text, size);
    if (! readsAsProperties (whole))
        return false;

    Measure measure (kind);
    for (auto& child : whole.root.children)
        if (isElementNamed (child, "VALUE") && ! measure.take (child))
            return false;
    return true;
}
} // namespace slg4
