// The settings' reader, from bytes: what PropertiesFile::reload does with its file, step
// for step, with the XML parsed from the text alone.
#include "SettingsReading.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace slg4
{
namespace
{
// PropertiesFile's own marks and names.
constexpr int kMagicNumber = (int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P');
constexpr int kMagicNumberCompressed = (int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P');
constexpr const char* kFileTag = "PROPERTIES";
constexpr const char* kValueTag = "VALUE";
constexpr const char* kNameAttribute = "name";
constexpr const char* kValueAttribute = "val";

// As PropertiesFile::loadAsBinary (InputStream&).
bool readBinaryValues (juce::PropertiesFile& settings, juce::InputStream& input)
{
    juce::BufferedInputStream in (input, 2048);
    int numValues = in.readInt();
    while (--numValues >= 0 && ! in.isExhausted())
    {
        const auto key = in.readString();
        const auto value = in.readString();
        if (key.isNotEmpty())
            settings.getAllProperties().set (key, value);
    }
    return true;
}

// As PropertiesFile::loadAsBinary().
bool readBinary (juce::PropertiesFile& settings, const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream stream (bytes, false);
    const auto magicNumber = stream.readInt();
    if (magicNumber == kMagicNumberCompressed)
    {
        juce::SubregionStream subStream (&stream, 4, -1, false);
        juce::GZIPDecompressorInputStream gzip (subStream);
        return readBinaryValues (settings, gzip);
    }
    if (magicNumber == kMagicNumber)
        return readBinaryValues (settings, stream);
    return false;
}

// The text XmlDocument::getDocumentElement makes of a file's first `size` bytes: UTF-16
// by its byte order mark, else the bytes as they are (a UTF-8 mark skipped) up to the
// first 0, which is where its parse of the file ends.
juce::String documentText (const juce::MemoryBlock& bytes, size_t size)
{
    size = std::min (size, bytes.getSize());
    if (size <= 2)
        return {};
    const auto* data = static_cast<const char*> (bytes.getData());
    if (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
        || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data))
    {
        // With the 0 that JUCE writes after the bytes before it decodes them.
        juce::MemoryBlock terminated (data, size);
        terminated.append ("", 1);
        return juce::String::createStringFromData (terminated.getData(), (int) terminated.getSize());
    }
    size_t start = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data) ? 3 : 0;
    const auto* text = data + start;
    const auto length = ::strnlen (text, size - start);
    // The same bytes, copied as they are (JUCE's copy of UTF-8 into a String is a memcpy).
    return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length));
}

// As parseXMLIfTagMatches (File, tag): the outer element is judged from the first 8192
// bytes alone, then the whole document parsed; both from the text, with no input source.
std::unique_ptr<juce::XmlElement> parseIfTagMatches (const juce::MemoryBlock& bytes, juce::StringRef tag)
{
    constexpr size_t kOuterElementBytes = 8192;
    if (auto outer = juce::XmlDocument (documentText (bytes, kOuterElementBytes)).getDocumentElement (true);
        outer == nullptr || ! outer->hasTagName (tag))
        return {};
    return juce::XmlDocument (documentText (bytes, bytes.getSize())).getDocumentElement (false);
}

// As PropertiesFile::loadAsXml().
bool readXml (juce::PropertiesFile& settings, const juce::MemoryBlock& bytes)
{
    const auto doc = parseIfTagMatches (bytes, kFileTag);
    if (doc == nullptr)
        return false;
    for (auto* e : doc->getChildWithTagNameIterator (kValueTag))
    {
        const auto name = e->getStringAttribute (kNameAttribute);
        if (name.isNotEmpty())
            settings.getAllProperties().set (name, e->getFirstChildElement() != nullptr
                                                       ? e->getFirstChildElement()->toString (
                                                           juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                                       : e->getStringAttribute (kValueAttribute));
    }
    return true;
}
} // namespace

std::optional<juce::MemoryBlock> readAllBytes (int fd, int& error)
{
    // Room for what fstat says is there and one byte more, so that the read that finds
    // the end needs no more; a size that /proc shows as 0 grows the block twofold, never
    // by a copy for each read.
    struct stat info
    {
    };
    const size_t expected = ::fstat (fd, &info) == 0 && info.st_size > 0 ? (size_t) info.st_size : 0;
    juce::MemoryBlock bytes (std::max<size_t> (expected + 1, 65536));
    size_t used = 0;
    for (;;)
    {
        if (used == bytes.getSize())
            bytes.setSize (used * 2);
        auto* into = static_cast<char*> (bytes.getData()) + used;
        const auto got = ::pread (fd, into, bytes.getSize() - used, (off_t) used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            error = errno;
            return std::nullopt;
        }
        if (got == 0)
        {
            bytes.setSize (used);
            return bytes;
        }
        used += (size_t) got;
    }
}

bool readSettingsFromBytes (juce::PropertiesFile& settings, const juce::MemoryBlock& bytes)
{
    return readBinary (settings, bytes) || readXml (settings, bytes);
}
} // namespace slg4
