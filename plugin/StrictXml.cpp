/*
 * Reads a text with expat under fixed rules: the bytes are first checked as UTF-8, then one parser
 * forced to UTF-8 runs over the whole text while its handlers share one Reading through the user
 * data. A handler that meets something refused (too deep, a wrong root, a doctype, an entity
 * declaration, a skipped entity, a bad XML declaration) marks the reading and stops the parser,
 * and so can the element callback; the text is taken only when expat finishes without error and
 * nothing was refused.
 */
#include "StrictXml.h"

#include <cstring>
#include <strings.h>

#include <expat.h>

namespace slg4
{
namespace
{
struct Reading
{
    XML_Parser parser;
    const StrictXmlRules& rules;
    const StrictXmlElement& onElement;
    // Open elements so far; it is read before it is raised, so the root's depth is 0.
    int depth = 0;
    bool refused = false;

    void refuse()
    {
        refused = true;
        // A stop that cannot resume makes the pending XML_Parse return an error.
        XML_StopParser (parser, XML_FALSE);
    }
};

Reading& readingOf (void* userData) { return *static_cast<Reading*> (userData); }

void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
{
    auto& r = readingOf (userData);
    // Once the reading is refused, a later start is ignored and never reaches the callback.
    if (r.refused)
        return;
    const int depth = r.depth++;
    // With the limit 64, depths 0 to 63 are taken and the 65th nested level is refused.
    if (depth >= r.rules.maxDepth)
        return r.refuse();
    if (depth == 0 && r.rules.rootName != nullptr && std::strcmp (name, r.rules.rootName) != 0)
        return r.refuse();
    if (r.onElement && ! r.onElement (depth, name, attributes))
        r.refuse();
}

void XMLCALL endElement (void* userData, const XML_Char*) { --readingOf (userData).depth; }

// A document type declaration brings entity definitions, and with them expansion that
// grows without bound: none of our texts has one.
void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    readingOf (userData).refuse();
}

void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                const XML_Char*, const XML_Char*, const XML_Char*)
{
    readingOf (userData).refuse();
}

// XML 1.0 knows only versions "1." followed by digits, and the text is UTF-8 whatever a
// declaration says: one that names another encoding misdescribes it. Expat is lenient on
// both, so they are checked here.
void XMLCALL xmlDeclaration (void* userData, const XML_Char* version, const XML_Char* encoding, int)
{
    if (version == nullptr)
        return; // a text declaration, which a document does not have
    // "1.0" and "1.10" pass; "1." fails the test for a third character, "2.0" fails the prefix and
    // "1.0a" fails the digit loop.
    bool valid = std::strncmp (version, "1.", 2) == 0 && version[2] != 0;
    for (const XML_Char* c = version + 2; valid && *c != 0; ++c)
        valid = *c >= '0' && *c <= '9';
    if (encoding != nullptr)
        valid = valid && strcasecmp (encoding, "UTF-8") == 0;
    if (! valid)
        readingOf (userData).refuse();
}

// A reference to an entity that was never declared is refused rather than skipped.
void XMLCALL skippedEntity (void* userData, const XML_Char*, int) { readingOf (userData).refuse(); }

int XMLCALL externalEntity (XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    // Failing here makes the whole parse fail at any external entity reference.
    return XML_STATUS_ERROR;
}

struct ParserOwner
{
    XML_Parser parser;
    ~ParserOwner() { XML_ParserFree (parser); }
};
} // namespace

bool isValidUtf8 (const unsigned char* bytes, size_t size) noexcept
{
    size_t i = 0;
    while (i < size)
    {
        const unsigned char c = bytes[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        // The lead byte fixes the sequence length and the smallest code point it may carry: C0 80
        // decodes to 0, below 0x80, and is refused as overlong.
        size_t length;
        uint32_t code;
        uint32_t smallest;
        if ((c & 0xE0) == 0xC0)
        {
            length = 2;
            code = c & 0x1Fu;
            smallest = 0x80;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            length = 3;
            code = c & 0x0Fu;
            smallest = 0x800;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            length = 4;
            code = c & 0x07u;
            smallest = 0x10000;
        }
        else
            return false;
        // A sequence cut off by the end of the bytes is refused.
        if (size - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3Fu);
        }
        // ED A0 80 gives 0xD800, a surrogate, and F4 90 80 80 gives 0x110000: both are refused.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool readStrictXml (const char* text, size_t size, const StrictXmlRules& rules, const StrictXmlElement& onElement)
{
    // XML_Parse takes the length as an int, hence the INT32_MAX bound.
    if (text == nullptr || size == 0 || size > rules.maxBytes || size > (size_t) INT32_MAX
        || ! isValidUtf8 (reinterpret_cast<const unsigned char*> (text), size))
        return false;

    // The text's encoding is fixed whatever its declaration says.
    ParserOwner owner { XML_ParserCreate ("UTF-8") };
    if (owner.parser == nullptr)
        return false;
    Reading reading { owner.parser, rules, onElement };
    XML_SetUserData (owner.parser, &reading);
    XML_SetElementHandler (owner.parser, startElement, endElement);
    XML_SetStartDoctypeDeclHandler (owner.parser, startDoctype);
    XML_SetEntityDeclHandler (owner.parser, entityDeclaration);
    XML_SetSkippedEntityHandler (owner.parser, skippedEntity);
    XML_SetXmlDeclHandler (owner.parser, xmlDeclaration);
    XML_SetExternalEntityRefHandler (owner.parser, externalEntity);
    XML_SetParamEntityParsing (owner.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_TRUE marks this as the last piece, so an unclosed element fails the parse.
    const auto status = XML_Parse (owner.parser, text, (int) size, XML_TRUE);
    return status == XML_STATUS_OK && ! reading.refused;
}
} // namespace slg4
