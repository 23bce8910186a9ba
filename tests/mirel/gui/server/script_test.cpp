/*
 * Loads GUI scripts through the fixture's harness and checks what the server builds from them:
 * fonts, regions, styles, cursors, templates, widgets and included files, plus the log lines for
 * bad headers, duplicate names and failed lookups. Each test starts with the recording widget type
 * registered, an empty journal and a 30 by 30 image named pic, then reads results back through the
 * server's getters and the harness's name lookup. Later tests check the order in which widgets are
 * initialised and the caps on block depth, template lines and widget count, the last counted over
 * every script one server reads.
 */
#include "recording_widget.h"
#include "support/gui_harness.h"
#include "support/log_capture.h"

#include "mirel/gui/gui_mousecursor.h"
#include "mirel/gui/gui_region.h"
#include "mirel/gui/gui_style.h"

#include <gtest/gtest.h>

using guitest::GuiFixture;

namespace {

class ScriptTest : public GuiFixture {
protected:
    void SetUp() override {
        guitest::RecWidget::Register();
        guitest::Journal().clear();
        // The style and cursor sections in the scripts below refer to this image as pic.
        h.AddImage("pic", content::Picture(30, 30, 0xFF808080));
    }
    // As a member it exists before SetUp runs, so it collects the lines written by every load in
    // the test.
    LogCapture log;
};

} // namespace

TEST_F(ScriptTest, SectionsOfEveryKindWithTemplatesDefinesAndIncludes) {
    // A 4 by 4 one-bit image with all sixteen bytes set to 1, so the hit test at 3,3 below lands
    // inside the region.
    h.WriteFile("hole.bmp", content::writeBmp1(4, 4, std::vector<uint8_t>(16, 1)));
    h.WriteFile("more.agui", "widget fromInclude\n{\n Tag 44\n}\n");
    // The $WIDE$ in template big takes the define's value, and the second hole entry and the
    // second frame style reuse taken names.
    h.LoadScript("#define WIDE \"40\"\n"
                 "fontlist\n{\n small " +
                 h.dir +
                 "missing.fnt\n}\n"
                 "regionlist\n{\n hole " +
                 h.dir +
                 "hole.bmp\n hole other.bmp\n}\n"
                 "style frame\n{\n Image pic\n AutoSlice all\n FillType stretch\n}\n"
                 "style frame\n{\n FillType tile\n}\n"
                 "cursor hand\n{\n Image pic\n NumFrames 2\n FrameSize 4 4\n}\n"
                 "template big\n{\n AreaRect 1 2 $WIDE$ 30\n Tag 5\n}\n"
                 "template tagged\n{\n Tag 7\n}\n"
                 "widget panel <big>\n{\n Tag 9\n"
                 " widget\n {\n  Tag 1\n }\n"
                 " widget inner <tagged> <big>\n {\n }\n"
                 " widget twice\n {\n  Tag 3\n  Tag 4\n }\n"
                 "}\n"
                 "widget x <tagged>\n{\n}\n"
                 "widget plain bad <nope>\n{\n}\n"
                 "#include \"" +
                 h.dir + "more.agui\"\n");

    GUI::Server& s = *h.server;
    // The font file does not exist, yet a font is still registered under the name; SMALL and Hole
    // show that lookups ignore case.
    EXPECT_NE(s.GetFont("SMALL"), nullptr);
    ASSERT_NE(s.GetRegion("Hole"), nullptr);
    EXPECT_TRUE(s.GetRegion("hole")->HitTest(3, 3));
    EXPECT_TRUE(log.has("Server - region with name 'hole' already exists"));
    ASSERT_NE(s.GetStyle("frame"), nullptr);
    EXPECT_EQ(s.GetStyle("frame")->GetFillType(),
              GUI::Style::FILL_STRETCH); // the second section changed nothing
    EXPECT_EQ(log.count("Server - style 'frame' already exists"), 1u);
    ASSERT_NE(s.GetMouseCursor("hand"), nullptr);
    EXPECT_EQ(s.GetMouseCursor("hand")->GetAnim().getFrameCount(), 2);

    GUI::Widget* panel = h.Find("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParent(), h.Root());
    EXPECT_EQ(panel->GetTag(), 9); // the own line wins over the template
    // The width 40 comes from $WIDE$ replaced by the define.
    EXPECT_EQ(panel->GetAreaRect(), aRect(1, 2, 40, 30));
    ASSERT_EQ(panel->GetChildCount(), 3u);
    // The nameless child takes auto0000, the first value of the automatic name counter.
    EXPECT_EQ(panel->GetChildren()[0]->GetName(), "auto0000");
    EXPECT_EQ(panel->GetChildren()[0]->GetTag(), 1);
    // Applied in order, tagged sets Tag 7 and big then overwrites it with 5.
    EXPECT_EQ(h.Find("inner")->GetTag(), 5); // a later template overrides an earlier one
    EXPECT_EQ(h.Find("inner")->GetAreaRect(), aRect(1, 2, 40, 30));
    EXPECT_EQ(h.Find("twice")->GetTag(), 4);

    // A one-character name is taken for a template parameter: automatic name.
    ASSERT_NE(h.Find("auto0001"), nullptr);
    EXPECT_EQ(h.Find("auto0001")->GetParent(), h.Root());
    EXPECT_EQ(h.Find("auto0001")->GetTag(), 7);                        // <tagged> is the second parameter
    EXPECT_EQ(log.count("Server - invalid template parameter 1"), 2u); // "x" and "bad"
    EXPECT_TRUE(log.has("Server::ApplyTemplate - template 'nope' not found"));
    ASSERT_NE(h.Find("plain"), nullptr);
    EXPECT_EQ(h.Find("fromInclude")->GetTag(), 44);
    EXPECT_TRUE(log.has("GUI script '" + h.dir + "test.agui' parsing started"));
    EXPECT_TRUE(log.has("GUI script '" + h.dir + "test.agui' parsing finished"));

    // The counter is shared by every script the server reads.
    h.LoadScript("widget\n{\n}\nwidget <tagged>\n{\n}\n", true, "second.agui");
    // The two nameless widgets continue the count at 2 and 3, and the second still gets tagged's
    // Tag 7.
    EXPECT_NE(h.Find("auto0002"), nullptr);
    ASSERT_NE(h.Find("auto0003"), nullptr);
    EXPECT_EQ(h.Find("auto0003")->GetTag(), 7);
}

TEST_F(ScriptTest, UnknownTypesAreSkippedWithEverythingInside) {
    // The unknown type button swallows its whole block, including a nested widget and style, and
    // the widget inside the fontlist section is never made either.
    h.LoadScript("widget outer\n{\n"
                 " button b1\n {\n  Tag 3\n  widget nested\n  {\n   style inner\n   {\n   }\n  }\n }\n"
                 " widget after\n {\n }\n"
                 "}\n"
                 "fontlist\n{\n widget notAWidget\n {\n }\n}\n");
    EXPECT_TRUE(
        log.has("WidgetFactory::NewWidget - cannot create widget 'b1' of unregistered class 'button'"));
    EXPECT_EQ(h.Find("b1"), nullptr);
    EXPECT_EQ(h.Find("nested"), nullptr);
    EXPECT_EQ(h.Find("notAWidget"), nullptr);
    EXPECT_EQ(h.server->GetStyle("inner"), nullptr);
    ASSERT_NE(h.Find("after"), nullptr);
    // Parsing resumes after the skipped block, so after is still created as a child of outer.
    EXPECT_EQ(h.Find("after")->GetParent(), h.Find("outer"));
}

TEST_F(ScriptTest, HeaderAndRegistryMessages) {
    // Names clash regardless of case, so t then T and c then C each log a duplicate.
    h.LoadScript("style\n{\n}\ncursor\n{\n}\ntemplate\n{\n}\ntemplate t\n{\n}\ntemplate T\n{\n}\n"
                 "cursor c\n{\n}\ncursor C\n{\n}\n");
    for (const char* line :
         {"Server - style name not specified in section header",
          "Server - mouse cursor name not specified in section header",
          "Server. Template name not specified section header", "Server - template 'T' already exists",
          "Server - mouse cursor 'C' already exists"})
        EXPECT_TRUE(log.has(line)) << line;

    // Cleared so that only the lookups below can add lines.
    log.clear();
    GUI::Server& s = *h.server;
    EXPECT_EQ(s.GetFont("f"), nullptr);
    EXPECT_EQ(s.GetRegion("r"), nullptr);
    EXPECT_EQ(s.GetStyle("s"), nullptr);
    EXPECT_EQ(s.GetMouseCursor("m"), nullptr);
    EXPECT_EQ(s.NewSound("n"), nullptr);
    EXPECT_EQ(s.GetImage("i"), nullptr);
    for (const char* line :
         {"Server::GetFont - font 'f' not found!", "Server::GetRegion - region 'r' not found!",
          "Server::GetStyle - style 's' not found!", "Server::GetMouseCursor - mouse cursor 'm' not found!",
          "Server::NewSound - sound 'n' not found!", "GUI::Server::GetImage - image \"i\" not found!"})
        EXPECT_TRUE(log.has(line)) << line;
}

// Top-level widgets run last first, each parent before its children, and siblings in reverse
// order.
TEST_F(ScriptTest, WidgetsAreInitialisedBeforeTheirChildrenLastSiblingFirst) {
    h.LoadScript("recwidget aa\n{\n recwidget a1\n {\n }\n recwidget a2\n {\n }\n}\nrecwidget bb\n{\n}\n");
    EXPECT_EQ(guitest::Journal(),
              (std::vector<std::string>{"bb:Initialize", "aa:Initialize", "a2:Initialize", "a1:Initialize"}));
}

TEST_F(ScriptTest, ScriptsNestedTooDeepKeepTheTreeShallow) {
    // Twenty thousand nested widgets: the blocks past the loader's depth are
    // skipped, and hit search, update and drawing walk a bounded tree.
    std::string text;
    // Opens twenty thousand nested blocks before closing any of them.
    for (int i = 0; i < 20000; ++i)
        text += "widget w" + std::to_string(i) + "\n{\n AreaRect 0 0 50 50\n";
    for (int i = 0; i < 20000; ++i)
        text += "}\n";
    h.LoadScript(text);
    EXPECT_TRUE(log.contains("blocks nested too deep"));
    size_t depth = 0;
    // Counts levels by following the first child down from the root.
    for (GUI::Widget* w = h.Root(); !w->GetChildren().empty(); w = w->GetChildren().front())
        ++depth;
    // w0 sits one level below the root, so a chain that ends at w63 is 64 widgets deep.
    EXPECT_EQ(depth, aScriptLoader::kMaxBlockDepth);
    EXPECT_NE(h.Find("w63"), nullptr);
    EXPECT_EQ(h.Find("w64"), nullptr);
    h.SetCursor(10, 10);
    h.Frame();
    // All the widgets share one rectangle, so the hit search lands on the deepest one made.
    EXPECT_EQ(h.server->GetMouseWidget(), h.Find("w63"));
}

TEST_F(ScriptTest, ScriptsMakeABoundedNumberOfWidgets) {
    // Widgets cost kilobytes each: past the limit over every script of the
    // server, the script is not read further (nothing after it is made,
    // however much follows), with one log line.
    const size_t limit = GUI::Server::kMaxScriptWidgets;
    std::string text;
    // Fills the count to one below the limit, so only one widget of the next script fits.
    for (size_t i = 0; i < limit - 1; ++i)
        text += "widget w" + std::to_string(i) + "\n{\n}\n";
    h.LoadScript(text);
    EXPECT_EQ(h.Root()->GetChildCount(), limit - 1);
    // last fills the final slot; over is refused, and so are its child, more and the style after
    // them.
    h.LoadScript("widget last\n{\n Tag 3\n}\nwidget over\n{\n widget inside\n {\n }\n}\nwidget more\n{\n}\n"
                 "style late\n{\n}\n");
    EXPECT_EQ(h.Root()->GetChildCount(), limit);
    ASSERT_NE(h.Find("last"), nullptr);
    EXPECT_EQ(h.Find("last")->GetTag(), 3);
    EXPECT_EQ(h.Find("over"), nullptr);
    EXPECT_EQ(h.Find("inside"), nullptr);
    EXPECT_EQ(h.Find("more"), nullptr);
    // The log line gives the limit as 10000.
    EXPECT_EQ(log.count("Server - more than 10000 widgets, 'over' and the rest of the script not read"), 1u);
    EXPECT_FALSE(log.contains("'more'"));
    EXPECT_EQ(h.server->GetStyle("late"), nullptr);
}

TEST_F(ScriptTest, TemplatesKeepABoundedNumberOfLines) {
    std::string text = "template many\n{\n";
    // The loop runs kMaxTemplateLines + 1 times, writing Tag 0 up to Tag kMaxTemplateLines, so
    // exactly one line is beyond the cap.
    for (size_t i = 0; i <= GUI::Server::kMaxTemplateLines; ++i)
        text += " Tag " + std::to_string(i) + "\n";
    h.LoadScript(text + "}\nwidget panel <many>\n{\n}\n");
    ASSERT_NE(h.Find("panel"), nullptr);
    // The lines kept are Tag 0 through Tag kMaxTemplateLines - 1, and the last of these sets the
    // tag.
    EXPECT_EQ(h.Find("panel")->GetTag(), int32_t(GUI::Server::kMaxTemplateLines - 1)) << "the last line kept";
    EXPECT_EQ(log.count("Server - more than 10000 template lines, 'Tag' and later ones dropped"), 1u);
}
