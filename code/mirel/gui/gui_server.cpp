/*
 * Builds the server's widget tree and its registries from GUI scripts, and serves registry lookups
 * to widgets. The script loader calls onParseBegin, then onSectionBegin, onSectionLine and
 * onSectionEnd for each section, then onParseEnd. Each section begin returns a handle into a fixed
 * table of section kinds, so the section's lines and nested headers learn their kind through
 * KindOf. A widget section pushes its parent on m_widgetStack and is the current widget until it
 * ends; style, cursor and template sections instead set a current object that their lines fill.
 * InitializeWidgets is run once loading is done.
 */
#include "mirel/gui/gui_server.h"

#include "mirel/base/a_log.h"
#include "mirel/gfx/a_font.h"
#include "mirel/gfx/a_graphserver.h"
#include "mirel/gfx/a_image.h"
#include "mirel/gfx/a_imagemanager.h"
#include "mirel/gui/gui_mousecursor.h"
#include "mirel/gui/gui_region.h"
#include "mirel/gui/gui_style.h"
#include "mirel/gui/gui_widget.h"
#include "mirel/gui/gui_widgetfactory.h"
#include "mirel/sound/a_sound.h"

#include <cstdio>

namespace GUI {

namespace {

// The loader hands a section's handle to its lines and nested headers; the
// handle of a section is the address of its kind here (null: kind 0).
int32_t g_kinds[] = {Server::SECTION_NONE,  Server::SECTION_FONTLIST, Server::SECTION_REGIONLIST,
                     Server::SECTION_STYLE, Server::SECTION_TEMPLATE, Server::SECTION_WIDGET,
                     Server::SECTION_CURSOR};

// The entry at index k holds k, so the handle reads back as the same kind; kind 0 maps to null so
// that a null parent means top level.
void* KindHandle(int32_t kind) {
    return kind == Server::SECTION_NONE ? nullptr : &g_kinds[kind];
}

// Null gives SECTION_NONE: the top level, or a section whose begin returned null, whose lines
// onSectionLine then ignores.
int32_t KindOf(void* handle) {
    return handle ? *static_cast<int32_t*>(handle) : Server::SECTION_NONE;
}

// Every token after the property name, joined by single spaces: {"text", "Hello", "world"} gives
// "Hello world", and a line with only a name gives an empty value.
std::string JoinValue(const aTokens& tokens) {
    std::string value;
    for (size_t i = 1; i < tokens.size(); ++i) {
        if (i > 1)
            value += ' ';
        value += tokens[i];
    }
    return value;
}

} // namespace

Server::Server(aImageManager* images, aSoundManager* sounds, aInputServer* input)
    : m_images(images), m_sounds(sounds), m_input(input) {
    // When no graph host exists m_input stays null, and Update then skips all input dispatch and
    // only updates the widgets.
    if (!m_input) {
        if (aGraphHost* host = a_graphHost())
            m_input = host->getInputServer();
    }
    // Set before the root is made, so the host is already in place when widget code runs.
    SetWidgetHost(this);
    m_root = WidgetFactory::Instance().NewWidget("Widget", "__root__");
    if (!m_root) // the base type is always registered; never go on without a root
        m_root = new Widget("__root__");
    // The root covers the back buffer, or 1024x768 when there is no graph server; the sizes are
    // cut to int16_t.
    int16_t width = 1024, height = 768;
    if (aGraphServer* gs = GetGraphServer()) {
        width = int16_t(gs->getBackBufferWidth());
        height = int16_t(gs->getBackBufferHeight());
    }
    m_root->SetAreaRect(0, 0, width, height);
    m_currentWidget = m_root;
}

Server::~Server() {
    // Deactivated while the cursor registry that owns it still exists.
    if (m_currentCursor && m_currentCursor->IsActive())
        m_currentCursor->SetActive(false);
    m_currentCursor = nullptr;
    // Deleting the root frees every script widget, since each is owned by its parent; this happens
    // while fonts, styles and regions are still registered.
    delete m_root;
    m_root = nullptr;
    m_mouseWidget = nullptr;
    m_focusWidget = nullptr;
    m_fonts.clear();
    m_templates.clear();
    m_styles.clear();
    m_regions.clear();
    m_cursors.clear();
    // Only cleared when this server is still the host, so a host set by another server is kept.
    if (GetWidgetHost() == this)
        SetWidgetHost(nullptr);
}

// ---- registries ----

aFont* Server::GetFont(const std::string& name) {
    auto it = m_fonts.find(name);
    if (it == m_fonts.end()) {
        a_log("Server::GetFont - font '%s' not found!", name.c_str());
        return nullptr;
    }
    // The registry owns the font; the pointer stays valid until the destructor clears the map.
    return it->second.get();
}

Region* Server::GetRegion(const std::string& name) {
    auto it = m_regions.find(name);
    if (it == m_regions.end()) {
        a_log("Server::GetRegion - region '%s' not found!", name.c_str());
        return nullptr;
    }
    return it->second.get();
}

Style* Server::GetStyle(const std::string& name) {
    auto it = m_styles.find(name);
    if (it == m_styles.end()) {
        a_log("Server::GetStyle - style '%s' not found!", name.c_str());
        return nullptr;
    }
    return it->second.get();
}

MouseCursor* Server::GetMouseCursor(const std::string& name) {
    auto it = m_cursors.find(name);
    if (it == m_cursors.end()) {
        a_log("Server::GetMouseCursor - mouse cursor '%s' not found!", name.c_str());
        return nullptr;
    }
    return it->second.get();
}

void Server::ApplyTemplate(const std::string& name, Widget* widget) {
    auto it = m_templates.find(name);
    if (it == m_templates.end()) {
        a_log("Server::ApplyTemplate - template '%s' not found", name.c_str());
        return;
    }
    if (!widget)
        return;
    // Values are set in line order, so a property given twice ends with its later value.
    for (const auto& pair : *it->second)
        widget->Set(pair.first, pair.second);
}

aImage* Server::GetImage(const std::string& name) {
    // A missing image manager counts as not found and logs as well.
    aImage* image = m_images ? m_images->getImage(name) : nullptr;
    if (!image)
        a_log("GUI::Server::GetImage - image \"%s\" not found!", name.c_str());
    return image;
}

aSound* Server::NewSound(const std::string& name) {
    if (!m_sounds || !m_sounds->hasSound(name)) {
        a_log("Server::NewSound - sound '%s' not found!", name.c_str());
        return nullptr;
    }
    // Each call makes a new clone that the caller gives back through DeleteSound.
    return m_sounds->clone(m_sounds->getSound(name), 1);
}

void Server::DeleteSound(aSound* sound) {
    if (sound && m_sounds)
        m_sounds->freeClone(sound);
}

aGraphServer* Server::GetGraphServer() {
    return aImage::getGraphServer();
}

// ---- script callbacks ----

void Server::onParseBegin(const std::string& path) {
    a_log("GUI script '%s' parsing started", path.c_str());
    m_currentWidget = m_root;
    m_widgetStack.clear();
}

void Server::onParseEnd(const std::string& path) {
    // A script cut short leaves its open sections unclosed: start the next
    // script from the root again.
    m_currentWidget = m_root;
    m_widgetStack.clear();
    m_currentStyle = nullptr;
    m_currentTemplate = nullptr;
    m_currentFillCursor = nullptr;
    a_log("GUI script '%s' parsing finished", path.c_str());
}

// Inside a widget section every header, even "style", starts a child widget; inside any other
// section a nested header is refused with null.
void* Server::onSectionBegin(void* parent, const aTokens& tokens) {
    if (tokens.empty())
        return nullptr;
    const int32_t enclosing = KindOf(parent);
    if (enclosing == SECTION_WIDGET)
        return KindHandle(BeginWidgetSection(tokens));
    if (enclosing != SECTION_NONE)
        return nullptr;

    const std::string& word = tokens[0];
    if (a_stricmp(word, "fontlist") == 0)
        return KindHandle(SECTION_FONTLIST);
    if (a_stricmp(word, "regionlist") == 0)
        return KindHandle(SECTION_REGIONLIST);
    if (a_stricmp(word, "style") == 0) {
        if (tokens.size() < 2) {
            a_log("Server - style name not specified in section header");
            return nullptr;
        }
        // A duplicate name refuses the section and keeps the first style; the refused section's
        // lines are dropped because its handle is null.
        if (m_styles.count(tokens[1])) {
            a_log("Server - style '%s' already exists", tokens[1].c_str());
            return nullptr;
        }
        auto style = std::make_unique<Style>();
        m_currentStyle = style.get();
        m_currentStyle->BeginFillProperties();
        // The registry owns the style; m_currentStyle points into it until onSectionEnd.
        m_styles[tokens[1]] = std::move(style);
        return KindHandle(SECTION_STYLE);
    }
    if (a_stricmp(word, "cursor") == 0) {
        if (tokens.size() < 2) {
            a_log("Server - mouse cursor name not specified in section header");
            return nullptr;
        }
        if (m_cursors.count(tokens[1])) {
            a_log("Server - mouse cursor '%s' already exists", tokens[1].c_str());
            return nullptr;
        }
        auto cursor = std::make_unique<MouseCursor>();
        m_currentFillCursor = cursor.get();
        m_currentFillCursor->BeginFillProperties();
        m_cursors[tokens[1]] = std::move(cursor);
        return KindHandle(SECTION_CURSOR);
    }
    if (a_stricmp(word, "template") == 0) {
        if (tokens.size() < 2) {
            a_log("Server. Template name not specified section header");
            return nullptr;
        }
        if (m_templates.count(tokens[1])) {
            a_log("Server - template '%s' already exists", tokens[1].c_str());
            return nullptr;
        }
        auto templ = std::make_unique<Template>();
        m_currentTemplate = templ.get();
        m_templates[tokens[1]] = std::move(templ);
        return KindHandle(SECTION_TEMPLATE);
    }
    // Any other first word is taken as a widget type.
    return KindHandle(BeginWidgetSection(tokens));
}

int32_t Server::BeginWidgetSection(const aTokens& tokens) {
    const std::string& type = tokens[0];
    std::string name;
    size_t params = 2;
    // A missing name, a one-character name or a template in its place gets a generated name, and
    // templates are then read from token 1. For "Button x" with the counter at 7 the widget is
    // named "auto0007" and "x" is logged as invalid template parameter 1.
    if (tokens.size() < 2 || tokens[1].size() < 2 || tokens[1][0] == '<') {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "auto%04d", int(m_autoNameCounter));
        ++m_autoNameCounter;
        name = buffer;
        params = 1;
    } else {
        name = tokens[1];
    }

    // The count covers every script this server loads; past the cap, this and each later widget
    // header are refused and only the first one logs.
    if (m_scriptWidgets >= kMaxScriptWidgets) {
        if (!m_widgetsCapped)
            a_log("Server - more than %u widgets, '%s' and the rest of the script not read",
                  unsigned(kMaxScriptWidgets), name.c_str());
        m_widgetsCapped = true;
        // Stops the loader from reading the rest of the script.
        stopLoad();
        return SECTION_NONE;
    }
    Widget* widget = WidgetFactory::Instance().NewWidget(type, name);
    if (!widget)
        return SECTION_NONE;
    // Script widgets belong to the tree: deleting the root frees them.
    widget->SetOwnedByParent(true);
    // Falls back to the root when no current widget is set.
    Widget* parent = m_currentWidget ? m_currentWidget : m_root;
    if (!parent->AddChild(widget)) { // the tree would nest too deep: the section is skipped
        delete widget;
        return SECTION_NONE;
    }
    ++m_scriptWidgets;
    // The parent is pushed so that onSectionEnd can make it current again.
    m_widgetStack.push_back(parent);
    m_currentWidget = widget;
    // Filling starts before the templates are applied, so template values and the section's own
    // lines go through the same fill.
    widget->BeginFillProperties();

    for (size_t i = params; i < tokens.size(); ++i) {
        const std::string& p = tokens[i];
        // Each parameter must have the form "<name>" with a non-empty name: "<big>" applies
        // template "big".
        if (p.size() < 3 || p.front() != '<' || p.back() != '>') {
            a_log("Server - invalid template parameter %d", int(i - params + 1));
            continue;
        }
        ApplyTemplate(p.substr(1, p.size() - 2), widget);
    }
    return SECTION_WIDGET;
}

void Server::onSectionLine(void* object, const aTokens& tokens) {
    if (tokens.empty())
        return;
    switch (KindOf(object)) {
    case SECTION_FONTLIST:
        // A list line needs a name and a file; any extra tokens are ignored.
        if (tokens.size() < 2)
            return;
        if (m_fonts.count(tokens[0])) {
            a_log("Server - font with name '%s' already exists", tokens[0].c_str());
            return;
        }
        // A second font with the same name is refused and the first is kept.
        m_fonts[tokens[0]] = std::make_unique<aFont>(tokens[1]);
        return;
    case SECTION_REGIONLIST: {
        if (tokens.size() < 2)
            return;
        if (m_regions.count(tokens[0])) {
            a_log("Server - region with name '%s' already exists", tokens[0].c_str());
            return;
        }
        auto region = std::make_unique<Region>();
        // The region is loaded from its bitmap before it is registered under the line's first
        // token.
        region->LoadFromBitmap(tokens[1]);
        m_regions[tokens[0]] = std::move(region);
        return;
    }
    case SECTION_STYLE:
        if (m_currentStyle)
            m_currentStyle->Set(tokens[0], JoinValue(tokens));
        return;
    case SECTION_TEMPLATE:
        if (!m_currentTemplate)
            return;
        // The cap counts lines of all templates across all scripts; lines past it are dropped with
        // one log line for the first.
        if (m_templateLines >= kMaxTemplateLines) {
            if (!m_templatesCapped)
                a_log("Server - more than %u template lines, '%s' and later ones dropped",
                      unsigned(kMaxTemplateLines), tokens[0].c_str());
            m_templatesCapped = true;
            return;
        }
        ++m_templateLines;
        // Lines are kept in script order, the order ApplyTemplate later replays them in.
        m_currentTemplate->emplace_back(tokens[0], JoinValue(tokens));
        return;
    case SECTION_WIDGET:
        // Lines go to the innermost open widget section.
        if (m_currentWidget)
            m_currentWidget->Set(tokens[0], JoinValue(tokens));
        return;
    case SECTION_CURSOR:
        if (m_currentFillCursor)
            m_currentFillCursor->Set(tokens[0], JoinValue(tokens));
        return;
    default:
        return;
    }
}

void Server::onSectionEnd(void* object) {
    switch (KindOf(object)) {
    case SECTION_STYLE:
        // Ending the fill lets the style act on the properties collected from its lines.
        if (m_currentStyle)
            m_currentStyle->EndFillProperties();
        m_currentStyle = nullptr;
        return;
    case SECTION_TEMPLATE:
        m_currentTemplate = nullptr;
        return;
    case SECTION_CURSOR:
        if (m_currentFillCursor)
            m_currentFillCursor->EndFillProperties();
        m_currentFillCursor = nullptr;
        return;
    case SECTION_WIDGET:
        if (m_currentWidget)
            m_currentWidget->EndFillProperties();
        // The parent saved at the section's begin becomes current again; with an empty stack
        // parsing falls back to the root.
        if (!m_widgetStack.empty()) {
            m_currentWidget = m_widgetStack.back();
            m_widgetStack.pop_back();
        } else {
            m_currentWidget = m_root;
        }
        return;
    default:
        return;
    }
}

// ---- initialisation ----

void Server::InitializeWidgets() {
    // Walks the tree depth first with an explicit stack: each widget is initialized before its
    // children are pushed, and siblings run in reverse order of GetChildren, as the last one
    // pushed is popped first.
    std::vector<Widget*> stack;
    if (m_root)
        stack.push_back(m_root);
    while (!stack.empty()) {
        Widget* widget = stack.back();
        stack.pop_back();
        widget->Initialize();
        for (Widget* child : widget->GetChildren())
            stack.push_back(child);
    }
    // Clears hover, focus, buttons, cursor and auto-repeat, and enables cursor switching, so
    // nothing from before initialization carries into dispatch.
    ResetInputState();
}

} // namespace GUI
