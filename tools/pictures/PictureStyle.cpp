/*
 * Makes the regular, bold and icon picture fonts at any height from the plug-in's typefaces
 * through fontOf.
 */
#include "PictureStyle.h"
#include "editor/Typefaces.h"

namespace orbiflux::pictures
{
juce::Font regularFont (float height) { return fontOf (regularTypeface(), height); }
juce::Font boldFont (float height)    { return fontOf (boldTypeface(), height); }
juce::Font iconFont (float height)    { return fontOf (iconTypeface(), height); }
}
