#include "line_editor.hpp"

#include <dlfcn.h>
#include <histedit.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

#include "menu/menu.hpp"
#include "menu/name_completion.hpp"

namespace rgbconv {

namespace {

// Standard output as the dialogue writes it, passed on unchanged. It keeps the text of
// the line the cursor is on, which the line editor must show again as its prompt.
class line_keeping_output : public std::streambuf {
public:
    explicit line_keeping_output(std::streambuf* to) : to_(to) {}
    const std::string& current_line() const { return line_; }
    void line_ended() { line_.clear(); }

protected:
    int_type overflow(int_type ch) override
    {
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        keep(traits_type::to_char_type(ch));
        return to_->sputc(traits_type::to_char_type(ch));
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        for (std::streamsize i = 0; i < count; ++i)
            keep(text[i]);
        return to_->sputn(text, count);
    }
    int sync() override { return to_->pubsync(); }

private:
    void keep(char ch)
    {
        if (ch == '\n')
            line_.clear();
        else
            line_.push_back(ch);
    }

    std::streambuf* to_;
    std::string line_;
};

// The line editor's prompt: the line as the screen shows it, tabs expanded to the
// stops every 8 columns. libedit counts a tab as one column, so a tab left in would
// put its cursor out of step with the screen's.
std::string as_shown(const std::string& line)
{
    std::string shown;
    for (const char ch : line) {
        if (ch == '\t')
            shown.append(8 - shown.size() % 8, ' ');
        else
            shown.push_back(ch);
    }
    return shown;
}

// libedit, loaded only when the menu starts at a terminal: a conversion run from a
// script does not wait for it and the three libraries it needs to load (0.25 ms, a
// fifth of a whole `rgbconv --version`). Without it the menu reads plain lines.
// It stays loaded until the program ends.
class libedit {
public:
    bool load()
    {
        // Its soname is libedit.so.2 on most systems, libedit.so.0 on some.
        for (const char* name : {"libedit.so.2", "libedit.so.0"})
            if (handle_ == nullptr)
                handle_ = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        return handle_ != nullptr && find(el_init, "el_init") && find(el_end, "el_end") && find(el_set, "el_set") && find(el_wset, "el_wset") &&
               find(el_get, "el_get") && find(el_gets, "el_gets") && find(el_line, "el_line") &&
               find(el_insertstr, "el_insertstr") && find(el_deletestr, "el_deletestr") &&
               find(el_cursor, "el_cursor") && find(history_init, "history_init") &&
               find(history_end, "history_end") && find(history, "history");
    }

    decltype(&::el_init) el_init = nullptr;
    decltype(&::el_end) el_end = nullptr;
    decltype(&::el_set) el_set = nullptr;
    decltype(&::el_wset) el_wset = nullptr;
    decltype(&::el_get) el_get = nullptr;
    decltype(&::el_gets) el_gets = nullptr;
    decltype(&::el_line) el_line = nullptr;
    decltype(&::el_insertstr) el_insertstr = nullptr;
    decltype(&::el_deletestr) el_deletestr = nullptr;
    decltype(&::el_cursor) el_cursor = nullptr;
    decltype(&::history_init) history_init = nullptr;
    decltype(&::history_end) history_end = nullptr;
    decltype(&::history) history = nullptr;

private:
    template <typename function>
    bool find(function& to, const char* name)
    {
        to = reinterpret_cast<function>(::dlsym(handle_, name));
        return to != nullptr;
    }

    void* handle_ = nullptr;
};

// Standard input as words typed at the line editor: a line is asked for only when the
// dialogue has used every word of the one before.
class edited_input : public std::streambuf {
public:
    edited_input(const libedit& api, line_keeping_output& screen) : api_(api), screen_(screen) {}

    // What the menu asks for next: the lines typed answer it.
    void ask(const menu_question& question) { question_ = question; }
    edited_input(const edited_input&) = delete;
    edited_input& operator=(const edited_input&) = delete;
    ~edited_input() override
    {
        if (editor_ != nullptr)
            api_.el_end(editor_);
        if (history_ != nullptr)
            api_.history_end(history_);
        serving_ = nullptr;
    }

    bool start()
    {
        editor_ = api_.el_init("rgbconv", stdin, stdout, stderr);
        history_ = api_.history_init();
        if (editor_ == nullptr || history_ == nullptr)
            return false;
        HistEvent event;
        api_.history(history_, &event, H_SETSIZE, 500);
        serving_ = this;
        EditLine* el = editor_;
        const auto el_set = api_.el_set;
        el_set(el, EL_EDITOR, "emacs");
        el_set(el, EL_SIGNAL, 1);  // the terminal is put back before Ctrl-C ends the program
        el_set(el, EL_PROMPT, &edited_input::prompt_of);
        el_set(el, EL_HIST, api_.history, history_);
        // Functions are added in wide strings, which libedit keeps as they are given; it
        // copies narrow ones and never frees the copies.
        api_.el_wset(el, EL_ADDFN, L"rgbconv-complete", L"Complete the base name of a file to convert",
                     &edited_input::complete_in);
        el_set(el, EL_BIND, "^I", "rgbconv-complete", nullptr);
        el_set(el, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
        api_.el_wset(el, EL_ADDFN, L"rgbconv-end-or-delete", L"End the input on an empty line, else delete a character",
                     &edited_input::end_or_delete_in);
        el_set(el, EL_BIND, "^D", "rgbconv-end-or-delete", nullptr);
        return true;
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (ended_)
            return traits_type::eof();
        // The dialogue's text of this line is on the screen already; the editor writes
        // it again, from the line's start, as its prompt.
        prompt_ = as_shown(screen_.current_line());
        std::fflush(stdout);
        if (!prompt_.empty())
            std::fputs("\r", stdout);
        int count = 0;
        const char* typed = api_.el_gets(editor_, &count);
        screen_.line_ended();  // the editor ended the line when Enter was pressed
        tabbed_line_.clear();
        if (typed == nullptr || count <= 0) {
            ended_ = true;  // Ctrl-D on an empty line, as the end of a file
            return traits_type::eof();
        }
        line_.assign(typed, static_cast<std::size_t>(count));
        if (line_.back() != '\n')
            line_.push_back('\n');
        if (line_.find_first_not_of(" \t\r\n") != std::string::npos) {
            HistEvent event;
            api_.history(history_, &event, H_ENTER, line_.substr(0, line_.size() - 1).c_str());
        }
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    // libedit's callbacks are plain functions, and the one way to a pointer of ours
    // through the editor is a function of the library; there is one editor at a time.
    static inline edited_input* serving_ = nullptr;
    static edited_input& of(EditLine*) { return *serving_; }
    static char* prompt_of(EditLine* el) { return of(el).prompt_.data(); }
    static unsigned char complete_in(EditLine* el, int) { return of(el).complete(); }

    // Ctrl-D: on an empty line the end of input, leaving the screen as a terminal
    // leaves it without the editor (libedit's own binding writes "^D"); else it deletes
    // the character under the cursor.
    static unsigned char end_or_delete_in(EditLine* el, int) { return of(el).end_or_delete(); }
    unsigned char end_or_delete()
    {
        const LineInfo* line = api_.el_line(editor_);
        if (line->buffer == line->lastchar)
            return CC_EOF;
        if (line->cursor == line->lastchar)
            return CC_ERROR;
        api_.el_cursor(editor_, 1);
        api_.el_deletestr(editor_, 1);
        return CC_REFRESH;
    }

    // Tab: at a name prompt, the first word of the line becomes the longest beginning
    // of the names that complete it; a second Tab lists them. Anywhere else, nothing.
    unsigned char complete()
    {
        const LineInfo* line = api_.el_line(editor_);
        const std::string before(line->buffer, line->cursor);
        const std::size_t start = before.find_first_not_of(" \t");
        if (question_.asks != menu_question::base_name ||
            (start != std::string::npos && before.find_first_of(" \t", start) != std::string::npos))
            return CC_NORM;
        const std::string typed = start == std::string::npos ? "" : before.substr(start);
        const tab_action action = complete_name(question_.input, typed, line_state() == tabbed_line_);
        switch (action.does) {
        case tab_action::nothing: return CC_NORM;
        case tab_action::insert:
            api_.el_insertstr(editor_, action.inserted.c_str());
            tabbed_line_ = line_state();  // a second Tab lists the names
            return CC_REFRESH;
        case tab_action::beep:
            tabbed_line_ = line_state();
            return CC_ERROR;
        case tab_action::list: {
            int columns = 80;
            api_.el_get(editor_, EL_GETTC, "co", &columns, nullptr);
            // Below the line; the editor then shows its line again.
            std::fputs("\n", stdout);
            std::fputs(name_columns(action.listed, static_cast<std::size_t>(std::max(columns, 1))).c_str(), stdout);
            std::fflush(stdout);
            return CC_REDISPLAY;
        }
        }
        return CC_NORM;
    }

    // The line and where the cursor is in it.
    std::string line_state() const
    {
        const LineInfo* line = api_.el_line(editor_);
        return std::string(line->buffer, line->lastchar) + '\0' + std::to_string(line->cursor - line->buffer);
    }

    const libedit& api_;
    line_keeping_output& screen_;
    EditLine* editor_ = nullptr;
    History* history_ = nullptr;
    std::string prompt_;
    std::string line_;
    bool ended_ = false;
    std::string tabbed_line_;  // the line as the last Tab left it, when it listed nothing
    menu_question question_{menu_question::choice};
};

}  // namespace

bool at_a_terminal()
{
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

int run_menu_with_line_editor(std::ostream& err, const conversion_limits& limits)
{
    libedit api;
    if (!api.load())
        return -1;
    line_keeping_output screen(std::cout.rdbuf());
    edited_input typed(api, screen);
    if (!typed.start())
        return -1;
    std::istream in(&typed);
    std::ostream out(&screen);
    return run_menu(in, out, err, limits, [&typed](const menu_question& question) { typed.ask(question); });
}

}  // namespace rgbconv
