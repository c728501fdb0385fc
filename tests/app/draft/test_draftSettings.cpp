/*
 * Drives the host's DraftCmd setting keyins one at a time against a design from the draft fixture,
 * then reads the host's active parameters back. Each accepted keyin is checked by a predicate of
 * its own over those parameters. Each refused keyin must leave its exact error message and must
 * leave the active parameters equal to a default-constructed set. The last test follows predefined
 * text from the keyin to a text element, which it reads back from the design model and decodes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "draftFixture.h"

namespace {

using drafttest::Design;
using drafttest::DraftTest;

// DraftSettings adds nothing to DraftTest; it only gives these tests a suite name of their own.
class DraftSettings : public DraftTest {};

// Each setting keyin of the DraftCmd tables sets what it names on the host's active parameters.
TEST_F(DraftSettings, EachKeyinSetsItsActiveParameter) {
    // Each case pairs a keyin with a predicate over the active parameters after it runs, so one
    // loop can check fields of different types.
    struct Case {
        const char* keyin;
        std::function<bool(const HostActiveParams&)> check;
    } cases[] = {
        {"Kestraline DraftCmd AnnotationScale SET 50", [](const HostActiveParams& a) { return a.annotationScale == 50; }},
        {"Kestraline DraftCmd AnnotationScale DEFAULT", [](const HostActiveParams& a) { return a.annotationScale == 1; }},
        {"Kestraline DraftCmd Dimension EXTENSION COLOR 4",
         [](const HostActiveParams& a) { return a.dimExtColourSet && a.dimExtColour.index == 4; }},
        {"Kestraline DraftCmd Dimension LEVEL ROAD", [](const HostActiveParams& a) { return a.dimLevel == "ROAD"; }},
        {"Kestraline DraftCmd Dimension LINESTYLE HIDDEN-PIPE",
         [](const HostActiveParams& a) {
             // A line style given by name is stored as HOST_STYLE_NAMED with the name kept, while
             // a number (next case) sets the style itself and leaves the name empty; fonts follow
             // the same split, with -1 for a named font.
             return a.dimLineStyleSet && a.dimLineStyle == HOST_STYLE_NAMED && a.dimLineStyleName == "HIDDEN-PIPE";
         }},
        {"Kestraline DraftCmd Dimension LINESTYLE 2",
         [](const HostActiveParams& a) { return a.dimLineStyle == 2 && a.dimLineStyleName.empty(); }},
        {"Kestraline DraftCmd Dimension TEXT FONT Engineering",
         [](const HostActiveParams& a) { return a.dimFontSet && a.dimFont == -1 && a.dimFontName == "Engineering"; }},
        {"Kestraline DraftCmd Dimension TEXT FONT 3", [](const HostActiveParams& a) { return a.dimFont == 3; }},
        {"Kestraline DraftCmd Dimension TEXT JUSTIFICATION centre",
         [](const HostActiveParams& a) { return a.dimTextJustification == 1; }},
        {"Kestraline DraftCmd Dimension TEXT JUSTIFICATION Right",
         [](const HostActiveParams& a) { return a.dimTextJustification == 2; }},
        {"Kestraline DraftCmd Dimension TERMINATOR ARROW symbol 3 65",
         [](const HostActiveParams& a) {
             // Terminators are indexed by their HOST_TERMINATOR_ slot; the symbol form gives kind
             // 1 with its font and character code, here 3 and 65.
             const HostActiveTerminator& t = a.dimTerminators[HOST_TERMINATOR_ARROW];
             return t.kind == 1 && t.font == 3 && t.character == 65;
         }},
        {"Kestraline DraftCmd Dimension TERMINATOR STROKE symbol Engineering /",
         [](const HostActiveParams& a) {
             const HostActiveTerminator& t = a.dimTerminators[HOST_TERMINATOR_STROKE];
             // A single character stands for its own code; the next case passes the UTF-8
             // character ∑ and expects its code point 0x2211, not a byte.
             return t.kind == 1 && t.fontName == "Engineering" && t.character == '/';
         }},
        {"Kestraline DraftCmd Dimension TERMINATOR STROKE symbol 3 ∑",
         [](const HostActiveParams& a) { return a.dimTerminators[HOST_TERMINATOR_STROKE].character == 0x2211; }},
        {"Kestraline DraftCmd Dimension TERMINATOR ORIGIN cell \"ORIGIN MARK\"",
         [](const HostActiveParams& a) {
             // The cell form gives kind 2, and the quotes let the name keep its space; "none"
             // (next case) gives kind 3.
             const HostActiveTerminator& t = a.dimTerminators[HOST_TERMINATOR_ORIGIN];
             return t.kind == 2 && t.cell == "ORIGIN MARK";
         }},
        {"Kestraline DraftCmd Dimension TERMINATOR DOT none",
         [](const HostActiveParams& a) { return a.dimTerminators[HOST_TERMINATOR_DOT].kind == 3; }},
        {"Kestraline DraftCmd Dimension TERMINATOR COLOR ByLevel",
         [](const HostActiveParams& a) { return a.dimTermColourSet && a.dimTermColour.index == 0xFFFFFFFFu; }},
        {"Kestraline DraftCmd TextNode NUMBER 12", [](const HostActiveParams& a) { return a.textNodeNumber == 12; }},
    };
    // All cases share one design and one active set, so each predicate checks only what its own
    // keyin sets.
    Design d;
    for (const Case& c : cases) {
        // Failures are labelled with the keyin that caused them.
        SCOPED_TRACE(c.keyin);
        // The host's last error message is streamed so that a refused keyin shows its reason.
        EXPECT_EQ(hostKeyin_execute(c.keyin), HOST_SUCCESS) << hostMsg_last(HostMsgArea::Error);
        EXPECT_TRUE(c.check(hostActive_get()));
    }
}

// A value the host refuses is named and changes nothing.
TEST_F(DraftSettings, RefusedValuesChangeNothing) {
    Design d;
    // Messages are compared in full. "symbol 3" lacks the character and is refused as a whole
    // terminator, while "\xC3" is a lone UTF-8 lead byte that is neither a code nor one character.
    const std::pair<const char*, const char*> cases[] = {
        {"Kestraline DraftCmd AnnotationScale SET 0", "Invalid annotation scale \"0\": expected a number greater than 0"},
        {"Kestraline DraftCmd AnnotationScale SET", "Missing value in keyin \"annotation scale\""},
        {"Kestraline DraftCmd Dimension LEVEL NOWHERE", "Level \"NOWHERE\" not found"},
        {"Kestraline DraftCmd Dimension EXTENSION COLOR 256",
         "Invalid dimension extension colour \"256\": expected 0-255, red,green,blue, a colour name, ByLevel or ByCell"},
        {"Kestraline DraftCmd Dimension TEXT JUSTIFICATION middle",
         "Invalid dimension text justification \"middle\": expected left, center, right or 0-2"},
        {"Kestraline DraftCmd Dimension TERMINATOR ARROW symbol 3",
         "Invalid terminator \"symbol 3\": expected default, none, cell NAME or symbol FONT CHAR"},
        {"Kestraline DraftCmd Dimension TERMINATOR ARROW symbol 3 AB",
         "Invalid terminator character \"AB\": expected a character code or one character"},
        {"Kestraline DraftCmd Dimension TERMINATOR ARROW symbol 3 \xC3",
         "Invalid terminator character \"\xC3\": expected a character code or one character"},
        {"Kestraline DraftCmd Dimension TEXT FONT Unknown", "Font \"Unknown\" not found"},
        {"Kestraline DraftCmd TextNode NUMBER -1", "Invalid text node number \"-1\": expected a number of 0 or more"},
        {"Kestraline DraftCmd PredefinedText TEXT",
         "Missing text to place: the predefined text follows the keyin (place text)"},
    };
    for (const auto& [keyin, message] : cases) {
        SCOPED_TRACE(keyin);
        // The status is ignored; the refusal is read from the error message area.
        hostKeyin_execute(keyin);
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), message);
        // Comparing with a value-initialised HostActiveParams proves that no field moved; because
        // the cases share the active set, this also needs every earlier case to have been refused.
        EXPECT_EQ(hostActive_get(), HostActiveParams{});
    }
}

// Predefined text becomes the text to place, and the placement writes it where the user points.
TEST_F(DraftSettings, PredefinedTextIsPlaced) {
    Design d;
    // The active level is set first so that the text is placed on ROAD-TEXT.
    ASSERT_EQ(hostKeyin_execute("lv=ROAD-TEXT"), HOST_SUCCESS);
    // Spaces before and after the text are trimmed, while the inner semicolon and the non-ASCII
    // letters are kept.
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd PredefinedText TEXT  Main Road; Ü-Straße "), HOST_SUCCESS);
    EXPECT_EQ(hostActive_get().textString, "Main Road; Ü-Straße");
    // The keyin also chooses "place text" as the placement command, so the next data point places
    // the text.
    EXPECT_EQ(hostActive_get().placementCommand, "place text");
    // One data point places the text, and it becomes element 1 of the model.
    ASSERT_EQ(hostKeyin_execute("xy=3,4"), HOST_SUCCESS);
    HostElmDescr e;
    std::string err;
    ASSERT_EQ(hostElmdscr_read(d.model, 1, e, &err), HOST_SUCCESS) << err;
    HostElmNode node;
    // The raw element bytes are decoded to reach the element's type and text.
    ASSERT_EQ(hostElmdscr_decode(e.bytes.data(), e.bytes.size(), node, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(node.info.type, HOST_ELM_TEXT);
    EXPECT_EQ(node.info.text, "Main Road; Ü-Straße");
    // The NOTE form chooses "place note" instead and takes the words after NOTE as the text.
    ASSERT_EQ(hostKeyin_execute("Kestraline DraftCmd PredefinedText NOTE See drawing 4"), HOST_SUCCESS);
    EXPECT_EQ(hostActive_get().placementCommand, "place note");
    EXPECT_EQ(hostActive_get().textString, "See drawing 4");
}

}  // namespace
