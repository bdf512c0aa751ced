/*
 * Parses XML into a tree of Node values step for step as JUCE's XmlDocument does, and writes trees
 * back as XmlElement::writeElementAsText would. Reader walks one input pointer through the text.
 * Any Stop it throws ends the parse, and parseDocument reports the reading as refused. Element
 * count and depth are checked against Limits as each element starts. Scan cost is added up in
 * scanSteps by Appender and indexOfSemicolon and checked after each attribute value and each
 * failed ';' scan. The writer follows JUCE's layout rules and, in one-line mode, records where
 * JUCE would write a line break.
 */
#include "LenientXml.h"

// The reader below keeps the shape of JUCE 7.0.5's XmlDocument (juce_XmlDocument.cpp), so
// that the two can be read side by side: the same steps, in the same order, on JUCE's own
// character pointers and classes. Where JUCE's would not come back, this one stops and
// says so: a loop that makes no progress, a document type (whose entities JUCE expands
// without bound, and may read from other files), nesting or element counts beyond the
// limits, and the quadratic scan for an entity's ';' that never comes.
namespace slg4::lenient
{
namespace
{
using Pointer = juce::CharPointer_UTF8;

// Below 160 (five words of 32 bits), the answer is bit c & 31 of table word c >> 5. Above that,
// letters, digits and '_', '-', ':' and '.' count.
bool isIdentifierChar (juce::juce_wchar c) noexcept
{
    static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
    if ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
        return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

// Returns p itself when the first character is not an identifier character; callers compare with p
// to detect an empty name.
Pointer findEndOfToken (Pointer p) noexcept
{
    while (isIdentifierChar (*p))
        ++p;
    return p;
}

// Thrown from anywhere inside parsing and caught only in parseDocument, which then drops any
// partly built tree.
struct Stop
{
};

// A juce::String that JUCE's reader appends to: JUCE finds the string's end anew at every
// append, so an attribute of many entities costs it time quadratic in its length. Built
// here in linear time, with JUCE's cost counted.
class Appender
{
public:
    // The counter is held by reference, so every Appender on a Reader adds into that Reader's
    // scanSteps.
    explicit Appender (size_t& c)
        : cost (c)
    {
    }

    void append (Pointer start, Pointer end) { add (juce::String (start, end)); }
    void append (juce::juce_wchar c) { add (juce::String::charToString (c)); }
    void append (const juce::String& s) { add (s); }
    juce::String toString() { return text.toUTF8(); }

private:
    juce::MemoryOutputStream text;
    size_t& cost;

    // Each append first counts the bytes already held, which is what finding the string's end
    // costs JUCE. For example, three appends of 10 bytes add 0 + 10 + 20 = 30.
    void add (const juce::String& s)
    {
        cost += text.getDataSize();
        text << s;
    }
};

class Reader
{
public:
    // end marks the zero byte after size bytes. It prices a failed ';' scan and is swapped while
    // entity text is read.
    Reader (Pointer text, size_t size, const Limits& l)
        : input (text),
          end (text.getAddress() + size),
          limits (l)
    {
    }

    // An empty text or a '<?xml' header with no '?>' returns the default Reading. A document type
    // is refused before any element is read.
    Reading parseDocument (bool outerOnly)
    {
        Reading reading;
        try
        {
            if (input.isEmpty() || ! parseHeader())
                return reading;
            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
                throw Stop {};
            // With outerOnly, the root's tag and attributes are read but none of its children.
            auto result = readNextElement (! outerOnly);
            // errorOccurred reflects only the last setLastError call, since a later non-fatal one
            // clears it. A fatal error left there, or no element at all, keeps the default
            // outcome.
            if (! errorOccurred && result != nullptr)
            {
                reading.outcome = Outcome::element;
                reading.root = std::move (*result);
            }
        }
        catch (const Stop&)
        {
            reading.outcome = Outcome::refused;
            reading.root = {};
        }
        // Reported both for a finished reading and for a refused one.
        reading.scanSteps = scanSteps;
        return reading;
    }

private:
    Pointer input;
    const char* end; // of the text being read: its zero byte
    const Limits& limits;
    // Set at the end of text or when a construct is left unterminated; the reading loops stop on
    // it.
    bool outOfData = false;
    bool errorOccurred = false;
    // Depth of the element about to be read; the root is read at 0.
    int depth = 0;
    // Counts every element started, including those read from an entity's text.
    size_t elements = 0;
    size_t scanSteps = 0;
    // Past this point no ';' follows (in the text being read): JUCE scans to the end again
    // for every '&' there.
    const char* noSemicolonFrom = nullptr;

    // JUCE's setLastError: a fatal error sets the flag, any other clears it.
    void setLastError (bool carryOn) { errorOccurred = ! carryOn; }

    // At the zero byte the pointer steps back onto it, so later calls keep returning 0 instead of
    // reading past the end.
    juce::juce_wchar readNextChar() noexcept
    {
        auto c = input.getAndAdvance();
        if (c == 0)
        {
            outOfData = true;
            --input;
        }
        return c;
    }

    // Returns false only when '<?xml' has no closing '?>'. Text without the header is read from
    // its first non-space character.
    bool parseHeader()
    {
        skipNextWhiteSpace();
        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));
            if (headerEnd.isEmpty())
                return false;
            input = headerEnd + 2;
            skipNextWhiteSpace();
        }
        return true;
    }

    // Skips whitespace, comments and processing instructions in any mix. The end of text, or one
    // that is never closed, sets outOfData.
    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();
            if (input.isEmpty())
            {
                outOfData = true;
                break;
            }
            if (*input == '<')
            {
                // Only a '<' followed by "!--" or '?' is skipped; any other '<' ends the skip with
                // input on it.
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));
                    if (closeComment < 0)
                    {
                        outOfData = true;
                        break;
                    }
                    input += closeComment + 3;
                    continue;
                }
                if (input[1] == '?')
                {
                    input += 2;
                    auto closeBracket = input.indexOf (juce::CharPointer_ASCII ("?>"));
                    if (closeBracket < 0)
                    {
                        outOfData = true;
                        break;
                    }
                    input += closeBracket + 2;
                    continue;
                }
            }
            break;
        }
    }

    // Expects input on the opening quote and reads to the same quote character; the other kind of
    // quote is plain text inside.
    void readQuotedString (Appender& result)
    {
        auto quote = readNextChar();
        while (! outOfData)
        {
            auto c = readNextChar();
            if (c == quote)
                break;
            // Steps back so that readEntity, or the run below, starts at the character just read.
            --input;
            if (c == '&')
            {
                readEntity (result);
            }
            else
            {
                // Copies the whole run up to the next quote or '&' in one append. At the closing
                // quote it returns at once, past the quote.
                auto start = input;
                for (;;)
                {
                    auto character = *input;
                    if (character == quote)
                    {
                        result.append (start, input);
                        ++input;
                        return;
                    }
                    if (character == '&')
                    {
                        result.append (start, input);
                        break;
                    }
                    // A zero byte before the closing quote is fatal and ends the string with what
                    // was read so far.
                    if (character == 0)
                    {
                        setLastError (false);
                        outOfData = true;
                        break;
                    }
                    ++input;
                }
            }
        }
    }

    // Counted before the node is made, so exceeding maxElements or reaching maxDepth stops the
    // whole reading. For example, with maxDepth 2 a root and its children are read, but a
    // grandchild stops.
    std::unique_ptr<Node> newElement (Pointer start, Pointer endOfTag)
    {
        // The root is at depth 0, its children at 1.
        if (++elements > limits.maxElements || depth >= limits.maxDepth)
            throw Stop {};
        auto node = std::make_unique<Node>();
        node->tag = juce::String (start, endOfTag);
        return node;
    }

    // Returns null at the end of text, when the next character is not '<', or when '<' has no
    // name. Otherwise it returns the node, possibly half read.
    std::unique_ptr<Node> readNextElement (bool alsoParseSubElements)
    {
        std::unique_ptr<Node> node;
        skipNextWhiteSpace();
        if (outOfData)
            return node;

        if (*input == '<')
        {
            ++input;
            auto endOfToken = findEndOfToken (input);
            if (endOfToken == input)
            {
                // no tag name - but JUCE allows for a gap after the '<'
                skipNextWhiteSpace();
                endOfToken = findEndOfToken (input);
                if (endOfToken == input)
                {
                    setLastError (false);
                    return node;
                }
            }

            node = newElement (input, endOfToken);
            input = endOfToken;

            // Reads attributes until '/>' or '>'. Each complete attribute goes round again;
            // anything else leaves the loop.
            for (;;)
            {
                skipNextWhiteSpace();
                auto c = *input;
                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    break;
                }
                if (c == '>')
                {
                    ++input;
                    if (alsoParseSubElements)
                        readChildElements (*node);
                    break;
                }
                // A name not followed by '=' is fatal and returns the node at once. A name and '='
                // with no quote after them leaves the loop with no error.
                if (isIdentifierChar (c))
                {
                    auto attNameEnd = findEndOfToken (input);
                    if (attNameEnd != input)
                    {
                        auto attNameStart = input;
                        input = attNameEnd;
                        skipNextWhiteSpace();
                        if (readNextChar() == '=')
                        {
                            skipNextWhiteSpace();
                            auto nextChar = *input;
                            if (nextChar == '"' || nextChar == '\'')
                            {
                                // Each value gets its own Appender, but all add into scanSteps;
                                // the limit is checked once the value is complete.
                                Appender value (scanSteps);
                                readQuotedString (value);
                                checkScanSteps();
                                node->attributes.emplace_back (juce::String (attNameStart, attNameEnd),
                                                               value.toString());
                                continue;
                            }
                        }
                        else
                        {
                            setLastError (false);
                            return node;
                        }
                    }
                }
                else if (! outOfData)
                {
                    setLastError (false);
                }
                break;
            }
        }
        return node;
    }

    // depth stays raised for the whole read of the children, so newElement sees each child's
    // depth. A Stop skips the decrement, which does not matter because the Reader is then done.
    void readChildElements (Node& parent)
    {
        ++depth;

        for (;;)
        {
            const auto startOfRound = input;
            // Text is read from before the whitespace, so leading spaces stay part of a text
            // block.
            auto preWhitespaceInput = input;
            skipNextWhiteSpace();
            if (outOfData)
            {
                setLastError (false);
                break;
            }

            if (*input == '<')
            {
                auto c1 = input[1];
                // Any closing tag ends the children, whatever its name. Without a '>', input stays
                // on the '</'.
                if (c1 == '/')
                {
                    auto closeTag = input.indexOf ((juce::juce_wchar) '>');
                    if (closeTag >= 0)
                        input += closeTag + 1;
                    break;
                }

                // CDATA content becomes a text node as it stands, with no entity or line-break
                // handling; the 9 skips "<![CDATA[".
                if (c1 == '!'
                    && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;
                    auto inputStart = input;
                    for (;;)
                    {
                        auto c0 = *input;
                        if (c0 == 0)
                        {
                            setLastError (false);
                            outOfData = true;
                            break;
                        }
                        if (c0 == ']' && input[1] == ']' && input[2] == '>')
                        {
                            appendText (parent, juce::String (inputStart, input));
                            input += 3;
                            break;
                        }
                        ++input;
                    }
                }
                else
                {
                    // A child that cannot be read ends the list without being added, while a
                    // half-read child with an error is still kept.
                    auto n = readNextElement (true);
                    if (n == nullptr)
                        break;
                    parent.children.push_back (std::move (*n));
                }
            }
            else
            {
                input = preWhitespaceInput;
                if (! readCharacterBlock (parent))
                    break;
                // Back where the round began, nothing read: JUCE's reader goes round for
                // ever (a processing instruction before text does this).
                if (input == startOfRound && ! outOfData)
                    throw Stop {};
            }
        }
        --depth;
    }

    // JUCE's character block; false where JUCE returns from readChildElements.
    bool readCharacterBlock (Node& parent)
    {
        // Stays false for whitespace-only text, and then no text node is added at all.
        juce::MemoryOutputStream content;
        bool contentShouldBeUsed = false; // JUCE ignores empty text elements by default

        for (;;)
        {
            auto c = *input;
            // A comment inside text is skipped and the text goes on after it; any other '<' ends
            // the block.
            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));
                    if (closeComment < 0)
                    {
                        setLastError (false);
                        outOfData = true;
                        return false;
                    }
                    input += closeComment + 3;
                    continue;
                }
                break;
            }
            if (c == 0)
            {
                setLastError (false);
                outOfData = true;
                return false;
            }
            if (c == '&')
            {
                Appender reading (scanSteps);
                readEntity (reading);
                const auto entity = reading.toString();
                // One entity yields one character, except an unknown named entity, whose name
                // comes back as text. For example, "&<b/>;" gives "<b/>", which is read as a child
                // element b of parent.
                if (entity.startsWithChar ('<') && entity[1] != 0)
                {
                    // The position, end and ';' state belong to the outer text. They are saved,
                    // pointed at the entity's string and restored, so the outer text resumes just
                    // after the entity.
                    auto oldInput = input;
                    auto oldOutOfData = outOfData;
                    auto oldNoSemicolon = noSemicolonFrom;
                    auto oldEnd = end;
                    input = entity.getCharPointer();
                    end = input.getAddress() + entity.getNumBytesAsUTF8();
                    outOfData = false;
                    noSemicolonFrom = nullptr;
                    // depth is not raised here, so elements read from the entity sit at the same
                    // level as parent's other children.
                    while (auto n = readNextElement (true))
                        parent.children.push_back (std::move (*n));
                    input = oldInput;
                    outOfData = oldOutOfData;
                    noSemicolonFrom = oldNoSemicolon;
                    end = oldEnd;
                }
                else
                {
                    content << entity;
                    contentShouldBeUsed = contentShouldBeUsed || entity.containsNonWhitespaceChars();
                }
            }
            else
            {
                // A "\r\n" pair is stored as one '\n': the continue skips the '\r' when '\n'
                // follows, and a lone '\r' becomes '\n'.
                for (;; ++input)
                {
                    auto nextChar = *input;
                    if (nextChar == '\r')
                    {
                        nextChar = '\n';
                        if (input[1] == '\n')
                            continue;
                    }
                    if (nextChar == '<' || nextChar == '&')
                        break;
                    // A zero byte inside text is fatal, and the text gathered so far is not added.
                    if (nextChar == 0)
                    {
                        setLastError (false);
                        outOfData = true;
                        return false;
                    }
                    content.appendUTF8Char (nextChar);
                    contentShouldBeUsed = contentShouldBeUsed || ! juce::CharacterFunctions::isWhitespace (nextChar);
                }
            }
        }

        if (contentShouldBeUsed)
            appendText (parent, content.toUTF8());
        return true;
    }

    // Text nodes share the children list with elements, in document order.
    static void appendText (Node& parent, const juce::String& text)
    {
        Node node;
        node.text = text;
        parent.children.push_back (std::move (node));
    }

    // JUCE finds an entity's ';' by scanning the rest of the text, anew for every '&'.
    int indexOfSemicolon()
    {
        // A real scan runs only before the point from which a scan is known to fail. From there
        // on, each '&' just adds what JUCE's scan to the end would cost; for example, an '&' 1000
        // bytes before the end adds 1000.
        const auto* here = input.getAddress();
        if (noSemicolonFrom == nullptr || here < noSemicolonFrom)
        {
            const auto found = input.indexOf ((juce::juce_wchar) ';');
            if (found >= 0)
                return found;
            noSemicolonFrom = here;
        }
        scanSteps += (size_t) (end - here);
        checkScanSteps();
        return -1;
    }

    void checkScanSteps() const
    {
        if (scanSteps > limits.maxScanSteps)
            throw Stop {};
    }

    // Called with input on the '&'. The five named entities match regardless of case, so "&AMP;"
    // reads as '&'.
    void readEntity (Appender& result)
    {
        ++input;
        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)
        {
            input += 4;
            result.append ((juce::juce_wchar) '&');
        }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0)
        {
            input += 5;
            result.append ((juce::juce_wchar) '"');
        }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0)
        {
            input += 5;
            result.append ((juce::juce_wchar) '\'');
        }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0)
        {
            input += 3;
            result.append ((juce::juce_wchar) '<');
        }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)
        {
            input += 3;
            result.append ((juce::juce_wchar) '>');
        }
        else if (*input == '#')
        {
            int64_t charCode = 0;
            ++input;
            // Each hex digit adds four bits. A non-hex character or a ninth digit records a
            // non-fatal error and stops the loop, and the step after the loop then passes
            // whichever character stopped it.
            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;
                while (input[0] != ';')
                {
                    auto hexValue = juce::CharacterFunctions::getHexDigitValue (input[0]);
                    if (hexValue < 0 || ++numChars > 8)
                    {
                        setLastError (true);
                        break;
                    }
                    charCode = (charCode << 4) | hexValue;
                    ++input;
                }
                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                // Each digit multiplies by ten. A zero byte returns without appending anything; a
                // thirteenth digit stops the loop with a non-fatal error.
                int numChars = 0;
                for (;;)
                {
                    const auto firstChar = input[0];
                    if (firstChar == 0)
                    {
                        setLastError (true);
                        return;
                    }
                    if (firstChar == ';')
                        break;
                    if (++numChars > 12)
                    {
                        setLastError (true);
                        break;
                    }
                    charCode = charCode * 10 + ((int) firstChar - '0');
                    ++input;
                }
                ++input;
            }
            else
            {
                // '&#' followed by neither 'x' nor a digit gives the '&' alone, and the '#' is
                // then read as text.
                setLastError (true);
                result.append ((juce::juce_wchar) '&');
                return;
            }
            // With at most 8 hex or 12 decimal digits, charCode fits easily in int64_t before the
            // cast.
            result.append ((juce::juce_wchar) charCode);
        }
        else
        {
            auto entityNameStart = input;
            // With no ';' anywhere ahead, the '&' is kept as text and outOfData ends the
            // surrounding loops.
            auto closingSemiColon = indexOfSemicolon();
            if (closingSemiColon < 0)
            {
                outOfData = true;
                result.append ((juce::juce_wchar) '&');
            }
            else
            {
                input += closingSemiColon + 1;
                // Without a document type every other entity is unknown to JUCE, which
                // carries on with its name as text.
                setLastError (true);
                result.append (juce::String (entityNameStart, (size_t) closingSemiColon));
            }
        }
    }
};

// Escapes as JUCE does. The listed ASCII characters go out as they are, and &, ", < and > as named
// entities. Anything else becomes a decimal reference, such as &#233; for 'é'. With
// changeNewLines, as for attribute values, line breaks become references too.
void writeEscaped (juce::MemoryOutputStream& out, const juce::String& text, bool changeNewLines)
{
    for (auto t = text.getCharPointer();;)
    {
        const auto c = (juce::uint32) t.getAndAdvance();
        if (c == 0)
            break;
        const bool legal = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || (c < 128 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr);
        if (legal)
            out << (char) c;
        else if (c == '&')
            out << "&amp;";
        else if (c == '"')
            out << "&quot;";
        else if (c == '>')
            out << "&gt;";
        else if (c == '<')
            out << "&lt;";
        else if ((c == '\n' || c == '\r') && ! changeNewLines)
            out << (char) c;
        else
            out << "&#" << (juce::int64) c << ';';
    }
}

void writeSpaces (juce::MemoryOutputStream& out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out << ' ';
}

// XmlElement::writeElementAsText, with "\r\n" for a line break, or none (oneLine), where
// JUCE would then write from a null pointer: that is noted as a crash instead.
void writeElement (juce::MemoryOutputStream& out, const Node& node, int indent, bool oneLine, bool& crashes)
{
    // Once a line holds more than 60 characters of attributes, the next attribute starts a new
    // line, indented to just past the tag name.
    constexpr int lineWrapLength = 60;
    auto newLine = [&]
    {
        if (oneLine)
            crashes = true;
        else
            out << "\r\n";
    };

    // A negative indent means no indentation and no line breaks, unless a text sibling resets a
    // child to indent 0.
    if (indent >= 0)
        writeSpaces (out, (size_t) indent);
    if (node.isText())
        return writeEscaped (out, node.text, false);

    out << '<' << node.tag;
    const auto attIndent = (size_t) (indent + node.tag.length() + 1);
    int lineLen = 0;
    for (const auto& [name, value] : node.attributes)
    {
        if (lineLen > lineWrapLength && indent >= 0)
        {
            newLine();
            writeSpaces (out, attIndent);
            lineLen = 0;
        }
        const auto startPos = out.getPosition();
        out << ' ' << name << "=\"";
        writeEscaped (out, value, true);
        out << '"';
        lineLen += (int) (out.getPosition() - startPos);
    }

    // An element with no children, text included, is written self-closed.
    if (node.children.empty())
    {
        out << "/>";
        return;
    }
    out << '>';
    bool lastWasTextNode = false;
    for (const auto& child : node.children)
    {
        if (child.isText())
        {
            writeEscaped (out, child.text, false);
            lastWasTextNode = true;
            continue;
        }
        // A line break goes before a child element only when a text node does not directly precede
        // it.
        if (indent >= 0 && ! lastWasTextNode)
            newLine();
        // A child that follows text is written at indent 0. This turns line breaks on inside it
        // even under a parent with none, which is how one-line mode can reach newLine.
        writeElement (out, child, lastWasTextNode ? 0 : (indent + (indent >= 0 ? 2 : 0)), oneLine, crashes);
        lastWasTextNode = false;
    }
    // The closing tag gets its own indented line unless the last child was text.
    if (indent >= 0 && ! lastWasTextNode)
    {
        newLine();
        writeSpaces (out, (size_t) indent);
    }
    out << "</" << node.tag << '>';
}
} // namespace

// Returns the first attribute with that name, or null. Duplicate names are kept as read, so later
// ones are never found here.
const juce::String* Node::attribute (const char* name) const
{
    for (const auto& [n, value] : attributes)
        if (n == name)
            return &value;
    return nullptr;
}

juce::String escaped (const juce::String& text, bool changeNewLines)
{
    // Sized to the text's UTF-8 length, since escaping never makes the text shorter.
    juce::MemoryOutputStream out (text.getNumBytesAsUTF8());
    writeEscaped (out, text, changeNewLines);
    return out.toUTF8();
}

Reading read (const char* text, size_t size, const Limits& limits, bool outerOnly)
{
    // The reader stops on the zero byte at text[size], so that byte must be present; the assertion
    // checks it in debug builds.
    jassert (text != nullptr && text[size] == 0);
    return Reader (Pointer (text), size, limits).parseDocument (outerOnly);
}

Reading read (const juce::String& text, const Limits& limits)
{
    // Always reads the full tree; the string's own zero terminator marks the end.
    return Reader (text.getCharPointer(), text.getNumBytesAsUTF8(), limits).parseDocument (false);
}

juce::String written (const Node& node, int indent)
{
    juce::MemoryOutputStream out;
    bool crashes = false;
    writeElement (out, node, indent, false, crashes);
    return out.toUTF8();
}

// Writes at indent -1 in one-line mode and reports whether any line break would have been written.
bool oneLineWriteCrashes (const Node& node)
{
    juce::MemoryOutputStream out;
    bool crashes = false;
    writeElement (out, node, -1, true, crashes);
    return crashes;
}

size_t elementCount (const Node& node)
{
    // Text nodes count zero, so the result is the number of elements, the root included.
    if (node.isText())
        return 0;
    size_t n = 1;
    for (const auto& child : node.children)
        n += elementCount (child);
    return n;
}

int depthOf (const Node& node)
{
    // Text adds no depth: a root with only text children has depth 1, and one with a child element
    // has depth 2.
    if (node.isText())
        return 0;
    int deepest = 0;
    for (const auto& child : node.children)
        deepest = std::max (deepest, depthOf (child));
    return deepest + 1;
}
} // namespace slg4::lenient
