#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

#include "StrictXml.h"

// What JUCE's own XML reader and writer (JUCE 7.0.5's XmlDocument and XmlElement) make of
// a text, found without running them. The settings files are read and written by JUCE's
// PropertiesFile, which uses that lenient reader: it takes texts a strict XML reader
// refuses (and writes some itself, such as "&#1;" or an element named "3"), loops for
// ever on some, and its one-line writer crashes on some of the elements it reads. This
// reader follows JUCE's step for step, on JUCE's own character classes, and says where
// JUCE's would not come back.
namespace slg4::lenient
{
// An element, or a text when the tag is empty (as in JUCE).
struct Node
{
    juce::String tag;
    juce::String text;
    std::vector<std::pair<juce::String, juce::String>> attributes;
    std::vector<Node> children;

    bool isText() const noexcept { return tag.isEmpty(); }
    // The first attribute of that name, as JUCE's getStringAttribute finds it.
    const juce::String* attribute (const char* name) const;
};

struct Limits
{
    int maxDepth = kMaxXmlDepth; // deeper elements: JUCE recurses once per level
    size_t maxElements = 8192;   // elements read before the text is refused
    // characters JUCE's reader passes over again and again: scanning for an entity's ';' that
    // never comes, and finding a string's end at each append to it
    size_t maxScanSteps = 1u << 30;
};

enum class Outcome
{
    element, // JUCE reads this element
    none,    // JUCE reads no element (and says why in its last error)
    refused, // JUCE's reader would not come back (a loop, a document type, beyond the limits)
};

struct Reading
{
    Outcome outcome = Outcome::none;
    Node root;
    size_t scanSteps = 0; // the characters passed over again, as limited above
};

// JUCE's parseXML (text): the text must end with a zero byte at text[size]. With
// outerOnly, only the root's own tag and attributes are read, as JUCE's
// getDocumentElement (true) does.
Reading read (const char* text, size_t size, const Limits& limits = {}, bool outerOnly = false);

// The same for a text of JUCE's own, such as a stored value.
Reading read (const juce::String& text, const Limits& limits = {});

// What JUCE's writer puts down for a text: in an attribute (changeNewLines) or between
// elements. Everything beyond a few ASCII characters becomes a reference such as "&#246;".
juce::String escaped (const juce::String& text, bool changeNewLines);

// JUCE's XmlElement::writeTo with its default format (two-space indents, "\r\n", lines
// wrapped after 60 characters of attributes), from the given indent: what it writes.
juce::String written (const Node& node, int indent);

// Whether XmlElement::toString (TextFormat().singleLine()) crashes on this element: it
// writes an element that follows a text as if indented, and so reaches for the line
// break it does not have.
bool oneLineWriteCrashes (const Node& node);

// Elements in this tree (texts not counted) and its depth (a lone element's is 1).
size_t elementCount (const Node& node);
int depthOf (const Node& node);
} // namespace slg4::lenient
