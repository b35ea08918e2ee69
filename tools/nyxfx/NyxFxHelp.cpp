/*
 * Prints the help texts and the version line of nyxfx on standard output. An empty verb gets the
 * summary of all commands, and another verb is looked up in a fixed table of pages. The result
 * only says whether a page was found, so reporting an unknown verb is left to the caller. The
 * texts are literals that nothing here compares with the argument parsers: a changed option, range
 * or default has to be carried over by hand, as with the 16x16 to 640x480 limits of the gallery's
 * --cell, which repeat the bounds in RunNyxFxGallery.
 */
#include "tools/nyxfx/NyxFxHelp.h"

#include <cstdio>
#include <cstring>

#ifndef NYXFX_VERSION
// Stands in when the build defines no version. A definition from the build must be a quoted
// string, because it is passed to printf for %s.
#define NYXFX_VERSION "unknown"
#endif

namespace nyx {
namespace {

// Both pointers refer to string literals, so a page owns nothing and the table can be constexpr.
struct TPage {
  const char* Verb;
  const char* Text;
};

// One literal joined from adjacent strings, so each line carries its own newline and a comma
// between them would break the initialiser. A new command needs a line here as well as a page in
// kPages, since neither is built from the other.
constexpr const char* kOverview =
    "nyxfx: the transitions of Nyx Lumeo from the command line.\n"
    "\n"
    "usage: nyxfx COMMAND [ARGUMENTS]\n"
    "       nyxfx help COMMAND    one command in full\n"
    "       nyxfx --version\n"
    "\n"
    "commands:\n"
    "  effects   the effect names the library accepts\n"
    "  map       the opacity map of a fade-kind effect at a percent\n"
    "  cells     the slide cells of a slide-kind effect at a percent\n"
    "  render    a transition between two pictures, as PNG frames, an APNG or a GIF\n"
    "  gallery   a contact sheet of every effect as one PNG\n"
    "  convert   a picture from one format to another (PNG, JPEG, BMP, PCX, image stream)\n"
    "\n"
    "Effects are named by their display names as 'nyxfx effects' lists them\n"
    "('[ FADE ] - Fade'), or by the part after the dash ('Fade'), in any case.\n"
    "Errors exit with status 2 and say which argument was wrong.\n";

// Each entry is a verb followed by one joined text. The pages stand in the order of the command
// list in kOverview, but the lookup does not depend on it as long as no verb appears twice; with a
// duplicate the first would win. The count of registered effects in the first page is plain text
// and does not follow the catalogue.
constexpr TPage kPages[] = {
    {"effects",
     "usage: nyxfx effects\n"
     "\n"
     "Prints every effect name, one a line: first the two pseudo-effects\n"
     "'[ RANDOM ] - Random selection' and '[ BITMAP ] - Bitmap Animation', then the 58\n"
     "registered effects in catalogue order. Each line is a name the other commands and\n"
     "the library's Effect property accept. In a program, a name the library does not\n"
     "know plays a random effect; nyxfx refuses it instead.\n"},
    {"map",
     "usage: nyxfx map NAME W H P [--pgm FILE]\n"
     "\n"
     "The opacity map a fade-kind effect gives a grid of W x H cells at P percent: one\n"
     "row of hexadecimal bytes (00 old picture .. ff new picture) per line, or with\n"
     "--pgm a greyscale PGM file. W and H run from 1 to 4096, P from 0 to 100.\n"
     "\n"
     "example: nyxfx map Fade 4 2 50\n"},
    {"cells",
     "usage: nyxfx cells NAME W H P\n"
     "\n"
     "The slide cells a slide-kind effect gives a W x H grid at P percent: one line\n"
     "'ALPHA COLUMN ROW' per cell, row by row.\n"
     "\n"
     "example: nyxfx cells Interlace 2 2 100\n"},
    {"render",
     "usage: nyxfx render OLD NEW --effect NAME [--time MS] [--resolution N] [--tiles N]\n"
     "                    [--rotation 0|90|180|270] [--bitmap PICTURE] [--threads N]\n"
     "                    [--easing linear|ease-in|ease-out|ease-in-out|X1,Y1,X2,Y2] [--stats]\n"
     "                    [--out DIR [--force]] [--apng FILE] [--gif FILE] [--fps N]\n"
     "                    [--max-pixels N]\n"
     "\n"
     "Plays the transition from OLD to NEW (two pictures of one size) through the real\n"
     "engine on an off-screen display whose clock runs as fast as the frames are drawn,\n"
     "so a 9-second transition takes no 9 seconds.\n"
     "\n"
     "  --effect NAME     a name of 'nyxfx effects' (required)\n"
     "  --time MS         50 to 9000, default 400; one frame every 20 ms tick\n"
     "  --resolution N    1 to 10, cell size of the effect's grid\n"
     "  --tiles N         1 to 20, the effect repeated N x N times\n"
     "  --rotation DEG    the effect turned by a quarter turn or more\n"
     "  --bitmap PICTURE  the threshold picture of '[ BITMAP ] - Bitmap Animation'\n"
     "  --easing CURVE    the progress curve\n"
     "  --stats           one JSON line of frame figures after the frame list\n"
     "  --threads N       1 to 16 threads writing the PNG frames of --out\n"
     "  --out DIR         one PNG a frame (frame-0001.png ...) and a line 'NAME PERCENT'\n"
     "                    each; DIR must be empty or --force given\n"
     "  --apng FILE       every frame in one animated PNG, each shown as long as the\n"
     "                    transition showed it; the last frame stands one second\n"
     "  --gif FILE        the same as an animated GIF (256 colours a frame)\n"
     "  --fps N           1 to 100: the animated pictures resampled to N frames a second\n"
     "                    (GIF players slow down frames under 20 ms: 50 at most for GIF)\n"
     "At least one of --out, --apng and --gif is needed. A render that takes longer than\n"
     "a second shows a progress line when standard error is a terminal.\n"
     "\n"
     "example: nyxfx render a.png b.png --effect 'Circle' --time 800 --apng circle.png\n"},
    {"gallery",
     "usage: nyxfx gallery --out FILE.png [--cell WxH] [--percents P,P,...]\n"
     "\n"
     "Draws two sample pictures, plays every effect between them through the engine and\n"
     "writes one PNG: a row per effect, labelled with its display name, holding the\n"
     "frames at the given percents (default 25,50,75; at most 10, rising). The bitmap\n"
     "pseudo-effect runs on a radial threshold picture, shown beside its name.\n"
     "--cell is the size of one frame, 16x16 to 640x480, default 160x100.\n"
     "\n"
     "example: nyxfx gallery --out gallery.png --cell 120x80 --percents 20,40,60,80\n"},
    {"convert",
     "usage: nyxfx convert IN OUT [--max-pixels N]\n"
     "\n"
     "Reads IN and writes OUT in the format of OUT's extension (.png, .jpg, .bmp, .pcx,\n"
     "or .nfxb, the library's image stream). No picture read may have more than N\n"
     "pixels (default 67108864).\n"
     "\n"
     "example: nyxfx convert photo.jpg photo.nfxb\n"},
};

}  // namespace

// Returns true once a text was printed and false for a verb without a page, in which case nothing
// has been written. The match is exact and case-sensitive, so 'map' finds its page and 'Map' does
// not.
bool PrintNyxFxHelp(const std::string& Verb) {
  if (Verb.empty()) {
    std::fputs(kOverview, stdout);
    return true;
  }
  // A linear search is enough for a table this small, and a page added to it is found without any
  // change here.
  for (const TPage& page : kPages)
    if (Verb == page.Verb) {
      // fputs writes the text as it stands and adds no newline, so a percent sign in a page needs
      // no doubling and each page must end its own last line.
      std::fputs(page.Text, stdout);
      return true;
    }
  return false;
}

// Gives one line, such as 'nyxfx unknown' when the build set no version.
void PrintNyxFxVersion() {
  std::printf("nyxfx %s\n", NYXFX_VERSION);
}

}  // namespace nyx
