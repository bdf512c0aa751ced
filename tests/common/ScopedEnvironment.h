/*
 * Sets an environment variable while the object lives, then restores its earlier value, or removes
 * it if it had none.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

// An environment variable set for one test, as it was afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variable, const juce::String& value)
        : name (variable)
    {
        // Copied now, since setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv (name))
            before = old;
        ::setenv (name, value.toRawUTF8(), 1);
    }
    ~ScopedEnvironment()
    {
        if (before.has_value())
            ::setenv (name, before->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> before;
};
