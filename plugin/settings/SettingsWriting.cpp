#include "SettingsWriting.h"

#include <cerrno>
#include <new>

#include "FileToLookAt.h"
#include "OutOfMemory.h"
#include "SettingsReading.h"

namespace slg4
{
NamedSettings::NamedSettings (const juce::File& nameToWrite, const Options& settingsOptions)
    : juce::PropertiesFile (juce::File(), settingsOptions),
      name (nameToWrite)
{
}

juce::File settingsFileOf (const juce::PropertiesFile& settings)
{
    if (const auto* named = dynamic_cast<const NamedSettings*> (&settings))
        return named->name;
    return settings.getFile();
}

namespace
{
// The text as it is written, in a std::string: its growth throws std::bad_alloc when memory
// runs out. JUCE's MemoryOutputStream (XmlElement::toString) grows with realloc, which
// loses the block it had when it fails, and toString copies the whole text once more.
// A write that finds no memory fails, and so does every later one: the text is never
// taken with a gap in it.
class TextOutput final : public juce::OutputStream
{
public:
    std::string text;
    bool outOfMemory = false;

    bool write (const void* data, size_t size) override
    {
        if (outOfMemory)
            return false;
        try
        {
            text.append (static_cast<const char*> (data), size);
            return true;
        }
        catch (const std::bad_alloc&)
        {
            outOfMemory = true;
            return false;
        }
    }
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return (juce::int64) text.size(); }
};
} // namespace

std::optional<std::string> settingsFileText (juce::PropertiesFile& settings)
{
    try
    {
        // As PropertiesFile::saveAsXml builds its document and writes it to its file.
        const juce::ScopedLock lock (settings.getLock());
        juce::XmlElement doc ("PROPERTIES");
        const auto& properties = settings.getAllProperties();
        for (int i = 0; i < properties.size(); ++i)
        {
            auto* value = doc.createNewChildElement ("VALUE");
            value->setAttribute ("name", properties.getAllKeys()[i]);
            if (auto element = juce::parseXML (properties.getAllValues()[i]))
                value->addChildElement (element.release());
            else
                value->setAttribute ("val", properties.getAllValues()[i]);
        }
        TextOutput out;
        doc.writeTo (out, {});
        if (out.outOfMemory)
            return std::nullopt;
        return std::move (out.text);
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}

bool settingsFileHolds (juce::PropertiesFile& settings)
{
    try
    {
        const auto text = settingsFileText (settings);
        if (! text.has_value())
            return false;
        // Opened without blocking and looked at before a byte is read.
        const FileToLookAt in (settingsFileOf (settings));
        if (! in.isRegular() || in.size() != (juce::int64) text->size())
            return false;
        int error = 0;
        const auto held = readAllBytes (in.descriptor(), error);
        return held.has_value() && held->matches (text->data(), text->size());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

FileWriteResult writeSettingsFile (juce::PropertiesFile& settings)
{
    const auto file = settingsFileOf (settings);
    if (file == juce::File())
        return { ENOENT };
    const auto result = savedUnlessOutOfMemory (
        [&]
        {
            // A folder that cannot be made shows as the write's own failure.
            (void) file.getParentDirectory().createDirectory();
            const auto text = settingsFileText (settings);
            return text.has_value() ? writeWholeFile (file, text->data(), text->size()) : FileWriteResult { ENOMEM };
        });
    if (result.ok())
        settings.setNeedsToBeSaved (false);
    warnIfFolderNotSynced (file, result);
    return result;
}

bool writeSettingsFileIfNeeded (juce::PropertiesFile& settings)
{
    return ! settings.needsToBeSaved() || writeSettingsFile (settings).ok();
}

juce::PropertiesFile::Options withoutJuceSaving (juce::PropertiesFile::Options options)
{
    options.doNotSave = true;
    return options;
}
} // namespace slg4
