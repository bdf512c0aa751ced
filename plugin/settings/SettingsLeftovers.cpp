#include "SettingsLeftovers.h"

#include "FileIdentity.h"
#include "WholeFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace slg4
{
namespace
{
bool isDecimalDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// A 32-bit value in JUCE's hex form: lower case, 1 to 8 digits, no leading zero but "0".
bool isJuceHex (const juce::String& s)
{
    return s.isNotEmpty() && s.length() <= 8 && ! (s.length() > 1 && s[0] == '0')
           && s.containsOnly ("0123456789abcdef");
}

// The counter getNonexistentChildFile appends: 2 or more, in decimal.
bool isCounter (const juce::String& s)
{
    return s.isNotEmpty() && s.length() <= 10 && s[0] != '0' && s != "1" && s.containsOnly ("0123456789");
}

// "<hex>", "<hex ending in a digit>_<counter>" or "<hex ending in a letter><counter>".
bool isTemporaryNumber (const juce::String& s)
{
    if (isJuceHex (s))
        return true;
    const int underscore = s.indexOfChar ('_');
    if (underscore > 0)
    {
        const auto hex = s.substring (0, underscore);
        return isJuceHex (hex) && isDecimalDigit (hex.getLastCharacter()) && isCounter (s.substring (underscore + 1));
    }
    for (int split = 1; split < s.length(); ++split)
    {
        const auto hex = s.substring (0, split);
        if (isJuceHex (hex) && ! isDecimalDigit (hex.getLastCharacter()) && isCounter (s.substring (split)))
            return true;
    }
    return false;
}
} // namespace

bool oldEnoughToRemove (std::time_t modified)
{
    const auto now = std::time (nullptr);
    return modified <= now && now - modified >= kLeftoverAgeSeconds;
}

bool isSaveLeftover (const juce::String& fileName, const juce::File& settingsFile)
{
    const auto prefix = settingsFile.getFileNameWithoutExtension() + "_temp";
    const auto extension = settingsFile.getFileExtension();
    if (! fileName.startsWith (prefix) || ! fileName.endsWith (extension)
        || fileName.length() <= prefix.length() + extension.length())
        return false;
    return isTemporaryNumber (fileName.substring (prefix.length(), fileName.length() - extension.length()));
}

namespace
{
int removeLeftoversBeside (const juce::File& settingsFile)
{
    int removed = 0;
    const auto folder = settingsFile.getParentDirectory();
    for (const auto& entry : juce::RangedDirectoryIterator (
             folder, false, settingsFile.getFileNameWithoutExtension() + "_temp*", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        if (! isSaveLeftover (file.getFileName(), settingsFile))
            continue;
        // lstat: a link of that name is not JUCE's and stays, whatever it leads to.
        struct stat st
        {
        };
        const auto path = file.getFullPathName();
        if (::lstat (path.toRawUTF8(), &st) == 0 && S_ISREG (st.st_mode) && oldEnoughToRemove (st.st_mtime)
            && ::unlink (path.toRawUTF8()) == 0)
            ++removed;
    }
    return removed;
}

// The same name in the same folder, however each path reaches that folder.
bool sameFolderAndName (const juce::File& a, const juce::File& b)
{
    const auto folderA = identityAt (a.getParentDirectory());
    const auto folderB = identityAt (b.getParentDirectory());
    return a.getFileName() == b.getFileName() && folderA && folderB && folderA->sameFile (*folderB);
}
} // namespace

int removeSaveLeftovers (const juce::File& settingsFile)
{
    if (settingsFile == juce::File())
        return 0;
    // A settings name that is a link is saved beside the file it leads to, in the folder
    // the system resolves (the writer's temporary file lies there); leftovers of JUCE's own
    // saves, or of saves from before the link was made, lie beside the name.
    int removed = removeLeftoversBeside (settingsFile);
    const auto target = fileASaveReplaces (settingsFile).file;
    if (target != juce::File() && ! sameFolderAndName (target, settingsFile))
        removed += removeLeftoversBeside (target);
    return removed;
}
} // namespace slg4
