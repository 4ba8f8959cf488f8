// KORVATH's draw pass over the whole tree (every key is followed by one), and what a
// cursor move and a scroll step cost on the wire: the bytes the terminal writer sends to
// bring the terminal up to date after the key.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "host/ansi_writer.h"
#include "host/headless_backend.h"
#include "host/host.h"
#include "korvath/browser.h"
#include "korvath/tree.h"
#include "korvath/tree_draw.h"
#include "korvath/tree_layout.h"

namespace {

struct Viewer {
    Viewer() : host(std::make_unique<host::HeadlessBackend>(), {}), console(host) {
        korvath::open_tree_window(console);
        browser.tree = &korvath::family_tree();
    }
    void pass() {
        browser.choice.clear();
        korvath::draw_tree(console, korvath::Orientation::up, *browser.tree, browser.origin,
                           browser.choice);
        console.key_waiting();  // brings the hardware cursor up to date, as a key read does
    }

    host::Host host;
    console::Console console;
    korvath::Browser browser;
};

// A sink that draws nothing: the cost of the layout walk alone.
struct NullSink {
    bool stop() { return false; }
    void label(int node, int row, int col) { benchmark::DoNotOptimize(node + row + col); }
    void vertical_line(int col, int from, int to) { benchmark::DoNotOptimize(col + from + to); }
    void horizontal_line(int row, int from, int to) { benchmark::DoNotOptimize(row + from + to); }
    void junction(int row, int col, std::uint8_t ch) { benchmark::DoNotOptimize(row + col + ch); }
};

void BM_KorvathLayoutWalk(benchmark::State& state) {
    NullSink sink;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            korvath::lay_out_tree(korvath::family_tree(), korvath::Orientation::up, sink));
    }
    state.SetItemsProcessed(state.iterations() * korvath::family_tree().size());
}
BENCHMARK(BM_KorvathLayoutWalk);

// One full pass at the first view: all 429 nodes walked, a key check before each, the
// visible labels and lines written into the tree window.
void BM_KorvathDrawPass(benchmark::State& state) {
    Viewer viewer;
    for (auto _ : state) {
        viewer.pass();
    }
    state.SetItemsProcessed(state.iterations() * korvath::family_tree().size());
}
BENCHMARK(BM_KorvathDrawPass);

// Bytes sent for one key, alternating between two keys so every step changes the screen.
void bytes_per_key(benchmark::State& state, console::KeyName forward, console::KeyName back,
                   int cursor_row, int cursor_col) {
    Viewer viewer;
    viewer.console.set_cursor(cursor_row, cursor_col);
    viewer.pass();
    host::AnsiWriter writer;
    writer.render(viewer.host.video());  // the first picture, sent in full
    long long bytes = 0;
    bool ahead = true;
    for (auto _ : state) {
        console::Key key;
        key.name = ahead ? forward : back;
        ahead = !ahead;
        korvath::handle_key(viewer.console, viewer.browser, key);
        viewer.pass();
        bytes += static_cast<long long>(writer.render(viewer.host.video()).size());
    }
    state.counters["bytes_per_key"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// The cursor steps on and off the root's label: the mark moves, nothing scrolls.
void BM_KorvathBytesPerCursorMove(benchmark::State& state) {
    bytes_per_key(state, console::KeyName::right, console::KeyName::left, 20, 21);
}
BENCHMARK(BM_KorvathBytesPerCursorMove);

// One row or column of scrolling per step: the cursor at the edge moves on into the
// view's edge, which scrolls the view, and the next step scrolls it straight back.
void bytes_per_scroll_step(benchmark::State& state, int rows, int cols) {
    Viewer viewer;
    viewer.console.set_cursor(rows < 0 ? 0 : 10, cols < 0 ? 0 : 30);
    viewer.pass();
    host::AnsiWriter writer;
    writer.render(viewer.host.video());
    long long bytes = 0;
    bool out = true;
    for (auto _ : state) {
        if (out) {
            korvath::move_cursor(viewer.console, viewer.browser.origin, rows, cols);
        } else {
            korvath::scroll_view(viewer.console, viewer.browser.origin, -rows, -cols);
        }
        out = !out;
        viewer.pass();
        bytes += static_cast<long long>(writer.render(viewer.host.video()).size());
    }
    state.counters["bytes_per_step"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_KorvathBytesPerScrollStepUp(benchmark::State& state) {
    bytes_per_scroll_step(state, -1, 0);
}
BENCHMARK(BM_KorvathBytesPerScrollStepUp);

void BM_KorvathBytesPerScrollStepLeft(benchmark::State& state) {
    bytes_per_scroll_step(state, 0, -1);
}
BENCHMARK(BM_KorvathBytesPerScrollStepLeft);

// The terminals the scroll benchmark writes for: one that moves a band of rows itself and
// erases in the pen's background (terminfo csr and bce, as xterm), one that moves rows but
// erases in its default colours (csr alone, as tmux), and one that cannot move rows.
host::TerminalCaps scroll_caps(long kind) {
    host::TerminalCaps caps;
    caps.scroll_region = kind != 2;
    caps.background_erase = kind == 0;
    return caps;
}

// What the writer sends to paint screen row `row` where it showed blank cells in the
// tree window's attribute before: the least any way of showing a newly scrolled-in row
// can cost.
std::size_t bytes_of_row(const host::VideoMemory& video, int row, const host::TerminalCaps& caps) {
    host::VideoMemory without = video;
    for (int col = 0; col < host::screen_cols; ++col) {
        without.at(row, col) = host::Cell{' ', korvath::window_attr};
    }
    host::AnsiWriter writer(caps);
    writer.render(without);
    return writer.render(video).size();
}

// One row of scrolling at a time in the densest view of the tree (labels from edge to
// edge on every third row): three steps up, so that a label row and two rows of lines
// scroll in, and three steps back down. The bytes sent against those of the rows that
// scrolled in, for the three kinds of terminal of scroll_caps.
void BM_KorvathScrollRowDense(benchmark::State& state) {
    const host::TerminalCaps caps = scroll_caps(state.range(0));
    Viewer viewer;
    viewer.browser.origin = korvath::ViewOrigin{-1, 762};
    viewer.console.set_cursor(10, 30);
    viewer.pass();
    host::AnsiWriter writer(caps);
    writer.render(viewer.host.video());
    long long bytes = 0;
    long long row_bytes = 0;
    long long steps = 0;
    for (auto _ : state) {
        for (int step = 0; step < 6; ++step) {
            const bool up = step < 3;
            korvath::scroll_view(viewer.console, viewer.browser.origin, up ? -1 : 1, 0);
            viewer.pass();
            bytes += static_cast<long long>(writer.render(viewer.host.video()).size());
            // The row that scrolled in: the interior's top row when the view moved up,
            // else its bottom row (the tree window covers screen rows 0 to 23, framed).
            row_bytes +=
                static_cast<long long>(bytes_of_row(viewer.host.video(), up ? 1 : 22, caps));
            ++steps;
        }
    }
    state.counters["bytes_per_step"] = static_cast<double>(bytes) / static_cast<double>(steps);
    state.counters["new_row_bytes"] = static_cast<double>(row_bytes) / static_cast<double>(steps);
}
BENCHMARK(BM_KorvathScrollRowDense)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
