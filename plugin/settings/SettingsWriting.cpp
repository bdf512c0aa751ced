#include "SettingsWriting.h"

#include <cerrno>

#include "FileToLookAt.h"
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

juce::String settingsFileText (juce::PropertiesFile& settings)
{
    // As PropertiesFile::saveAsXml builds its document.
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
    return doc.toString();
}

bool settingsFileHolds (juce::PropertiesFile& settings)
{
    const auto text = settingsFileText (settings);
    const auto size = text.getNumBytesAsUTF8();
    // Opened without blocking and looked at before a byte is read.
    const FileToLookAt in (settingsFileOf (settings));
    if (! in.isRegular() || in.size() != (juce::int64) size)
        return false;
    int error = 0;
    const auto held = readAllBytes (in.descriptor(), error);
    return held.has_value() && held->matches (text.toRawUTF8(), size);
}

FileWriteResult writeSettingsFile (juce::PropertiesFile& settings)
{
    const auto file = settingsFileOf (settings);
    if (file == juce::File())
        return { ENOENT };
    // A folder that cannot be made shows as the write's own failure.
    (void) file.getParentDirectory().createDirectory();
    const auto result = writeWholeFile (file, settingsFileText (settings));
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
