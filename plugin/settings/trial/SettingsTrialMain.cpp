// slingrev-settings-trial <window|language> <settings file> <scratch folder> <CPU budget in ms>
//
// Reads a settings file with JUCE exactly as the application will, away from it, and
// tries what the application would write from it as the next start will. Two cycles:
//   1. JUCE's PropertiesFile reads the file where it lies (read-only: it is never
//      written, nor copied), the values are decoded as the standalone window (the stored
//      sound, the window's place, the audio setup as the device manager reads it) or the
//      language lookup decode them, and the settings are saved into the scratch folder as
//      the application saves them (settingsFileText through the whole-file writer, every
//      write checked);
//   2. that save is read as a fresh file, decoded, saved again and that save read once
//      more. This cycle must take at most a share of the CPU budget, so that the next
//      start takes what the application writes however loaded the machine is.
// Whatever JUCE's reader and writer crash, loop or run out of memory on, they do so here,
// and the application sets the file aside; the statuses are in SettingsTrialProtocol.h.
//
// Limits: 1 GiB of address space, the CPU budget (RLIMIT_CPU, whole seconds; the
// application watches the child's CPU time more finely), kWriteLimitBytes per file
// written, no core file; a lower hard limit inherited from the application stands. It
// dies with the thread that started it.
//
// The file comes as a name that opens the application's own open file
// (/proc/self/fd/3): whatever happens to the settings file's name meanwhile, the file
// judged here is the one the application reads. Both read its bytes and parse them with
// the same code (SettingsReading.h), which opens nothing else whatever the text names.
// The judging runs on a thread whose stack is set from the application's own
// (trialStackBytes), so that how deeply a file may nest does not depend on this
// process's main thread.
// Nothing here posts a message or starts a timer (no value is set, nothing saves itself),
// so no message manager is started: the trial stays a few milliseconds.
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "FileToLookAt.h"
#include "SettingsReading.h"
#include "SettingsTrialProtocol.h"
#include "SettingsWriting.h"
#include "WholeFileWriter.h"

namespace
{
using namespace slg4::trial;

// Ends the program with its verdict at once: nothing is torn down, so that no leak report
// or destructor at exit can turn a verdict into another status.
[[noreturn]] void end (int status)
{
    std::fflush (nullptr);
    std::_Exit (status);
}

// Which of the trial's own limits stand lower, as inherited from the application.
bool fileSizeInherited = false;
bool memoryInherited = false;

// Sets a limit of the trial's own, or keeps a lower hard limit inherited from the
// application as it stands (it cannot be raised, and the application lives under it
// too). Returns whether the inherited one stands.
bool limit (int resource, rlim_t soft, rlim_t hard)
{
    rlimit now {};
    if (::getrlimit (resource, &now) != 0)
        end (kCouldNotTry);
    const bool inherited = now.rlim_max != RLIM_INFINITY && now.rlim_max < soft;
    if (now.rlim_max != RLIM_INFINITY)
    {
        soft = std::min (soft, now.rlim_max);
        hard = std::min (hard, now.rlim_max);
    }
    const rlimit wanted { soft, hard };
    if (::setrlimit (resource, &wanted) != 0)
        end (kCouldNotTry);
    return inherited;
}

// Memory that runs out under the trial's own address space is the file's fault, and
// aborts as a crash does; under a lower one inherited, the limit's.
[[noreturn]] void outOfMemory()
{
    if (memoryInherited)
        end (kInheritedMemoryLimit);
    std::abort();
}

// An allocation that fails ends the trial through std::terminate (JUCE catches no
// std::bad_alloc).
[[noreturn]] void onTerminate()
{
    try
    {
        if (const auto exception = std::current_exception())
            std::rethrow_exception (exception);
    }
    catch (const std::bad_alloc&)
    {
        outOfMemory();
    }
    catch (...)
    {
    }
    std::abort();
}

void setLimits (long budgetMs)
{
    // A real settings file costs JUCE a few times its size (at most some ten megabytes);
    // a length JUCE trusts can ask for gigabytes, and here that ends in an exception
    // instead of a machine out of memory. The sanitizers reserve terabytes of address
    // space for their own bookkeeping, so their builds limit allocations through their
    // own options instead (below).
#if ! SLG4_TRIAL_SANITIZED
    memoryInherited = limit (RLIMIT_AS, kMemoryLimitBytes, kMemoryLimitBytes);
    std::set_terminate (onTerminate);
#endif
    // SIGXCPU once the CPU time passes the budget, SIGKILL a second later.
    const auto seconds = (rlim_t) ((budgetMs + 999) / 1000);
    limit (RLIMIT_CPU, seconds, seconds + 1);
    // A write past the limit fails with EFBIG, which the status says, instead of a signal.
    fileSizeInherited = limit (RLIMIT_FSIZE, kWriteLimitBytes, kWriteLimitBytes);
    slg4::letWritesPastTheFileSizeLimitFail();
    // A file that crashes JUCE leaves no core file behind.
    const rlimit noCore { 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCore);
    // Should the application be gone first, the trial goes with it.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
}

long cpuMs()
{
    timespec t {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (long) t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The stored sound, the window's place and the audio setup, each as JUCE's standalone
// window and its device manager decode them when they start.
void decodeAsTheWindow (const juce::PropertiesFile& settings)
{
    juce::MemoryBlock sound;
    sound.fromBase64Encoding (settings.getValue ("filterState"));
    (void) settings.getIntValue ("windowX", -100);
    (void) settings.getIntValue ("windowY", -100);
    (void) settings.getBoolValue ("shouldMuteInput", true);
    (void) juce::File (settings.getValue ("lastStateFile")).getFileName();

    const auto setup = settings.getXmlValue ("audioSetup");
    if (setup == nullptr || ! setup->hasTagName ("DEVICESETUP"))
        return;
    const juce::XmlElement kept (*setup); // the device manager keeps a copy
    for (const char* name : { "audioDeviceName", "audioInputDeviceName", "audioOutputDeviceName", "deviceType",
                              "defaultMidiOutput", "defaultMidiOutputDevice" })
        (void) kept.getStringAttribute (name);
    (void) kept.getIntAttribute ("audioDeviceBufferSize", 0);
    (void) kept.getDoubleAttribute ("audioDeviceRate", 0.0);
    juce::BigInteger inputs, outputs;
    inputs.parseString (kept.getStringAttribute ("audioDeviceInChans", "11"), 2);
    outputs.parseString (kept.getStringAttribute ("audioDeviceOutChans", "11"), 2);
    for (auto* input : kept.getChildWithTagNameIterator ("MIDIINPUT"))
        (void) (input->getStringAttribute ("name") + input->getStringAttribute ("identifier"));
}

void decode (const juce::PropertiesFile& settings, bool window)
{
    if (window)
        decodeAsTheWindow (settings);
    else
        (void) settings.getValue ("sprak");
}

// What a failed write of the save means: no room is the scratch folder's fault, a save
// past the write limit the file's, one within it that met a lower inherited limit the
// limit's.
int statusOfWriteError (int error, size_t bytes)
{
    switch (error)
    {
        case 0: return kTaken;
        case ENOSPC:
        case EDQUOT: return kNoRoom;
        case EFBIG: return fileSizeInherited && bytes <= kWriteLimitBytes ? kInheritedFileSizeLimit : kSaveTooLarge;
        default: return kCouldNotTry;
    }
}

// Reads the settings from the open file's bytes as the application does; false when JUCE
// reads no settings from them. A file that is not a regular one, or cannot be read, the
// trial cannot judge.
bool readAsTheApplication (const slg4::FileToLookAt& opened, juce::PropertiesFile& settings)
{
    int error = 0;
    const auto bytes = opened.isRegular() ? slg4::readAllBytes (opened.descriptor(), error) : std::nullopt;
    if (! bytes.has_value())
        end (kCouldNotTry);
    return slg4::readSettingsFromBytes (settings, *bytes);
}

// JUCE reads the settings from the open file `from` and decodes them; they are saved to
// `to` as the application saves them. A status other than kTaken ends the trial.
int readDecodeAndSave (const slg4::FileToLookAt& from, const juce::File& to, bool window)
{
    juce::PropertiesFile settings (juce::File(), slg4::withoutJuceSaving ({}));
    if (! readAsTheApplication (from, settings))
        return kNotSettings;
    decode (settings, window);
    // A text the memory cannot hold is judged as any allocation that fails.
    const auto text = slg4::settingsFileText (settings);
    if (! text.has_value())
        outOfMemory();
    return statusOfWriteError (slg4::writeWholeFile (to, text->data(), text->size()).error, text->size());
}
} // namespace

#if SLG4_TRIAL_SANITIZED
// Under AddressSanitizer an allocation beyond the limit ends the program as one beyond
// the address space does in the shipped build, and every report of a sanitizer ends it
// with SIGABRT, as a crash of the shipped build does: the same verdicts.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=" SLG4_TRIAL_MEMORY_LIMIT_MB
           ":allocator_may_return_null=0:hard_rss_limit_mb=" SLG4_TRIAL_MEMORY_LIMIT_MB ":abort_on_error=1";
}
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }
#endif

namespace
{
struct Trial
{
    const slg4::FileToLookAt& file; // opened once: looked at, then read
    juce::File scratch;
    bool window = false;
    long budgetMs = 0;
};

// Both cycles; ends the program with the verdict.
[[noreturn]] void judge (const Trial& trial)
{
    // 1. The file itself, read where it lies; only the save goes to the scratch folder.
    const auto saved = trial.scratch.getChildFile ("saved.settings");
    if (const int status = readDecodeAndSave (trial.file, saved, trial.window); status != kTaken)
        end (status);

    // 2. The save, as the next start will meet it: read, decoded, saved and read again,
    // within its share of the budget.
    const long started = cpuMs();
    if (const int status = readDecodeAndSave (slg4::FileToLookAt (saved), saved, trial.window); status != kTaken)
        end (status);
    {
        juce::PropertiesFile reread (juce::File(), slg4::withoutJuceSaving ({}));
        if (! readAsTheApplication (slg4::FileToLookAt (saved), reread))
            end (kNotSettings);
        decode (reread, trial.window);
    }
    if (cpuMs() - started > trial.budgetMs / kSaveCycleShareDivisor)
        end (kSaveTooSlow);
    end (kTaken);
}

// Runs the judging on a thread with the stack the application's own settings threads
// are measured against.
[[noreturn]] void judgeOnItsOwnStack (const Trial& trial)
{
    rlimit stack {};
    if (::getrlimit (RLIMIT_STACK, &stack) != 0)
        end (kCouldNotTry);
    const auto bytes = std::max<unsigned long long> (trialStackBytes (stack.rlim_cur), PTHREAD_STACK_MIN);
    pthread_attr_t attributes;
    pthread_t thread;
    if (::pthread_attr_init (&attributes) != 0 || ::pthread_attr_setstacksize (&attributes, (size_t) bytes) != 0
        || ::pthread_create (
               &thread, &attributes, [] (void* t) -> void* { judge (*static_cast<const Trial*> (t)); },
               const_cast<Trial*> (&trial))
               != 0)
        end (kCouldNotTry);
    ::pthread_join (thread, nullptr);
    end (kCouldNotTry); // judge never returns
}
} // namespace

int main (int argc, char* argv[])
{
    char* budgetEnd = nullptr;
    const long budgetMs = argc == 5 ? std::strtol (argv[4], &budgetEnd, 10) : 0;
    if (argc != 5 || (std::strcmp (argv[1], "window") != 0 && std::strcmp (argv[1], "language") != 0)
        || budgetEnd == argv[4] || *budgetEnd != '\0' || budgetMs <= 0)
    {
        std::fputs ("usage: slingrev-settings-trial <window|language> <settings file> <scratch folder>"
                    " <CPU budget in ms>\n",
                    stderr);
        end (kCouldNotTry);
    }
    setLimits (budgetMs);
    // The file opens for reading and is a regular file: else the trial cannot judge it.
    const slg4::FileToLookAt file (juce::File (juce::String::fromUTF8 (argv[2])));
    const Trial trial { file, juce::File (juce::String::fromUTF8 (argv[3])), std::strcmp (argv[1], "window") == 0,
                        budgetMs };
    if (! trial.scratch.isDirectory() || ! file.isRegular())
        end (kCouldNotTry);
    judgeOnItsOwnStack (trial);
}
