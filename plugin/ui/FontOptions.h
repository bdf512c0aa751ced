#pragma once

#include <juce_graphics/juce_graphics.h>

// JUCE 8 describes a font by juce::FontOptions; JUCE 7.0.5 has only juce::Font. This
// small stand-in gives the editor the part of FontOptions it uses and turns into a
// juce::Font wherever one is wanted (g.setFont (juce::FontOptions (13.0f, juce::Font::bold))).
// An empty name means the default sans-serif face, which SlgLnF maps to DejaVu Sans.
#if JUCE_MAJOR_VERSION < 8

namespace juce
{
class FontOptions
{
public:
    FontOptions() = default;
    explicit FontOptions (float fontHeight)
        : height (fontHeight)
    {
    }
    FontOptions (float fontHeight, int fontStyleFlags)
        : height (fontHeight),
          styleFlags (fontStyleFlags)
    {
    }
    FontOptions (const String& typefaceName, float fontHeight, int fontStyleFlags)
        : name (typefaceName),
          height (fontHeight),
          styleFlags (fontStyleFlags)
    {
    }
    FontOptions (const String& typefaceName, const String& typefaceStyle, float fontHeight)
        : name (typefaceName),
          style (typefaceStyle),
          height (fontHeight)
    {
    }

    FontOptions withName (const String& x) const
    {
        auto o = *this;
        o.name = x;
        return o;
    }
    FontOptions withHeight (float x) const
    {
        auto o = *this;
        o.height = x;
        return o;
    }
    FontOptions withStyle (const String& x) const
    {
        auto o = *this;
        o.style = x;
        return o;
    }
    FontOptions withStyleFlags (int x) const
    {
        auto o = *this;
        o.styleFlags = x;
        o.style = {};
        return o;
    }
    FontOptions withHorizontalScale (float x) const
    {
        auto o = *this;
        o.horizontalScale = x;
        return o;
    }
    FontOptions withKerningFactor (float x) const
    {
        auto o = *this;
        o.kerning = x;
        return o;
    }
    FontOptions withUnderline (bool x = true) const
    {
        auto o = *this;
        o.underline = x;
        return o;
    }

    const String& getName() const noexcept { return name; }
    const String& getStyle() const noexcept { return style; }
    float getHeight() const noexcept { return height; }
    int getStyleFlags() const noexcept { return styleFlags; }
    float getHorizontalScale() const noexcept { return horizontalScale; }
    float getKerningFactor() const noexcept { return kerning; }
    bool getUnderline() const noexcept { return underline; }

    // The JUCE 7 font these options describe.
    operator Font() const
    {
        Font f (name.isEmpty() ? Font::getDefaultSansSerifFontName() : name, height, styleFlags);

        if (style.isNotEmpty())
            f.setTypefaceStyle (style);

        if (underline)
            f.setUnderline (true);

        f.setHorizontalScale (horizontalScale);
        f.setExtraKerningFactor (kerning);
        return f;
    }

private:
    String name;
    String style;
    float height = 15.0f;
    int styleFlags = Font::plain;
    float horizontalScale = 1.0f;
    float kerning = 0.0f;
    bool underline = false;
};
} // namespace juce

#endif
