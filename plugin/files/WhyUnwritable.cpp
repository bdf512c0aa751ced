#include "WhyUnwritable.h"

#include "SystemErrorText.h"
#include "WholeFileWriter.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace slg4
{
namespace
{
// What writing a file of about a settings file's size beside `beside` meets: the errno of the
// first step that fails, or 0.
int tryWriting (const juce::File& beside)
{
    // Named as the save's temporary file: if this process dies right here, the next
    // start's cleaning takes the trial file as one of the save's leftovers.
    const auto trial = juce::TemporaryFile (beside).getFile().getFullPathName();
    char block[16384];
    std::memset (block, ' ', sizeof (block));
    const int error = writeNewFile (trial, block, sizeof (block));
    if (error == 0)
        ::unlink (trial.toRawUTF8());
    return error;
}
} // namespace

juce::String whyUnwritable (const juce::File& file)
{
    if (file == juce::File())
        return "no file was given";
    if (file.isDirectory())
        return "it is a folder";
    // A file where a folder on the way should be: the folders cannot be made. Said
    // with that file's name, as mkdir's own word for it ("File exists") would mislead.
    auto existing = file.getParentDirectory();
    while (! existing.exists() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();
    if (! existing.isDirectory())
        return systemErrorText (ENOTDIR) + ": " + existing.getFullPathName();
    const auto folder = file.getParentDirectory();
    if (! folder.exists())
    {
        const auto made = folder.createDirectory();
        if (made.failed())
            return made.getErrorMessage();
    }
    const int error = tryWriting (file);
    return error != 0 ? systemErrorText (error) : juce::String();
}
} // namespace slg4
