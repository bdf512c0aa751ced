#pragma once

// The names in a state block beside the parameters' values, and those of the parameter
// tree's own elements, spelled once for the processor, its undo history and the strict
// reader. Plain characters, so that the reader needs no JUCE.
namespace slg4::pid::state
{
// Properties the state tree carries beside the parameters.
inline constexpr char name[] = "name";       // the current sound's name
inline constexpr char index[] = "index";     // its place in the factory list
inline constexpr char uiScale[] = "uiScale"; // the editor's scale, 0 = fit to the display

// What JUCE's parameter tree writes for each parameter: an element of this type whose
// properties are the parameter's identifier and its plain value.
inline constexpr char param[] = "PARAM";
inline constexpr char paramId[] = "id";
inline constexpr char paramValue[] = "value";
} // namespace slg4::pid::state
