#include "gui/theme/glyph_checks.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "base/start_thread.hpp"

namespace tavrin::gui {

namespace {

// How often the GUI thread looks at the checking thread's time while it waits.
constexpr auto kLookEvery = std::chrono::milliseconds(10);

// A checking thread's faces, opened at their first check (the bytes outlive the face).
struct OpenFace {
    FontBytes bytes;
    std::optional<GlyphFace> face;
};

}  // namespace

struct GlyphChecker::Worker {
    struct Job {
        std::string font;
        FontBytes bytes;
        std::vector<GlyphQuery> queries;
    };
    std::optional<Job> job;           // handed over, until the thread takes it
    std::optional<GlyphCheck> told;   // its answer, until the GUI takes it
    ThreadTime clock;                 // the thread's, once it runs
    std::atomic<std::size_t> glyphs_done{0};  // of the job it works on
    bool given_up = false;            // the thread ends after its job
    bool trial = false;               // its job is a font tried for a search
    bool stop = false;                // the thread ends when idle
};

struct GlyphChecker::State {
    struct Font {
        FontBytes bytes;
        std::map<GlyphQuery, GlyphDraw> known;
        bool too_costly = false;
        bool running = false;  // a check given up on still works on it (on these bytes or earlier ones)
    };

    std::function<ThreadTime()> make_clock;
    GlyphWaits waits;
    std::function<std::int64_t()> wall_ms;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, Font, std::less<>> fonts;
    std::shared_ptr<Worker> idle;  // takes the next check
    int given_up_running = 0;
    int trials_given_up = 0;  // of those, checks of fonts tried for a search
};

std::int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool glyph_work_fits(std::int64_t work_us, std::size_t glyphs) {
    return work_us <= (kGlyphWorkMs + static_cast<std::int64_t>(glyphs) * kGlyphWorkEachMs) * 1000;
}

namespace {

using Job = GlyphChecker::Worker::Job;

// Tells each glyph of the job, as long as the work fits.
GlyphCheck tell(const Job& job, const ThreadTime& clock, FontLibrary& library, std::map<std::string, OpenFace>& faces,
                std::atomic<std::size_t>& glyphs_done) {
    const std::int64_t start = clock();
    OpenFace& open = faces[job.font];
    if (open.bytes != job.bytes) {
        open.face.reset();  // before its bytes
        open.bytes = job.bytes;
        open.face = library.open_glyphs(*open.bytes);
    }
    GlyphCheck out{GlyphCheckEnd::Done, {}};
    for (const GlyphQuery& q : job.queries) {
        GlyphDraw draw = GlyphDraw::None;
        if (open.face) {
            draw = q.pixel_height == 0 ? (open.face->has_outline(q.c) ? GlyphDraw::Outline : GlyphDraw::None)
                                       : open.face->draw(q.c, q.pixel_height, q.colour);
        }
        out.draws.emplace_back(draw);
        glyphs_done.store(out.draws.size());
        if (!glyph_work_fits(clock() - start, out.draws.size())) return {GlyphCheckEnd::TooCostly, {}};
    }
    return out;
}

// What a check found, kept for the font it was made for unless that has other bytes by now. A check
// given up on that ends lets the font's next one start.
void learn(GlyphChecker::State& state, const Job& job, const GlyphCheck& told, bool given_up) {
    auto it = state.fonts.find(job.font);
    if (it == state.fonts.end()) return;
    GlyphChecker::State::Font& font = it->second;
    if (given_up) font.running = false;
    if (font.bytes != job.bytes) return;
    if (told.end == GlyphCheckEnd::TooCostly) {
        font.too_costly = true;
        return;
    }
    for (std::size_t i = 0; i < told.draws.size(); ++i) {
        if (told.draws[i]) font.known.insert_or_assign(job.queries[i], *told.draws[i]);
    }
}

void run_checks(const std::shared_ptr<GlyphChecker::State>& state, const std::shared_ptr<GlyphChecker::Worker>& me) {
    const ThreadTime clock = state->make_clock();
    {
        std::lock_guard<std::mutex> hold(state->lock);
        me->clock = clock;
    }
    state->changed.notify_all();
    FontLibrary library;
    std::map<std::string, OpenFace> faces;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(state->lock);
            state->changed.wait(hold, [&] { return me->job.has_value() || me->stop; });
            if (!me->job) return;
            job = std::move(*me->job);
            me->job.reset();
        }
        // Faces of fonts nobody else holds any more go with their bytes.
        std::erase_if(faces, [](const auto& entry) { return entry.second.bytes.use_count() == 1; });
        GlyphCheck told = tell(job, clock, library, faces, me->glyphs_done);
        bool ends = false;
        {
            std::lock_guard<std::mutex> hold(state->lock);
            learn(*state, job, told, me->given_up);
            if (me->given_up) {
                --state->given_up_running;
                if (me->trial) --state->trials_given_up;
                ends = true;
            } else {
                me->told = std::move(told);
            }
        }
        state->changed.notify_all();
        if (ends) return;
    }
}

// The thread that takes the next check: the idle one, or a new one; none when no thread starts.
std::shared_ptr<GlyphChecker::Worker> take_worker(const std::shared_ptr<GlyphChecker::State>& state, GlyphCheckOf of) {
    std::shared_ptr<GlyphChecker::Worker> worker = std::exchange(state->idle, nullptr);
    if (!worker) {
        worker = std::make_shared<GlyphChecker::Worker>();
        if (!start_detached_thread("glyph-checks", [state, worker] { run_checks(state, worker); })) return nullptr;
    }
    worker->trial = of == GlyphCheckOf::Trial;
    return worker;
}

// What is known of the queries: done when every one is.
GlyphCheck answers(const GlyphChecker::State::Font& font, std::span<const GlyphQuery> queries) {
    GlyphCheck out{GlyphCheckEnd::Done, {}};
    for (const GlyphQuery& q : queries) {
        auto it = font.known.find(q);
        if (it == font.known.end()) {
            out.end = GlyphCheckEnd::Late;
            out.draws.emplace_back();
        } else {
            out.draws.emplace_back(it->second);
        }
    }
    return out;
}

}  // namespace

GlyphChecker::GlyphChecker(std::function<ThreadTime()> clock, GlyphWaits waits, std::function<std::int64_t()> wall_ms)
    : state_(std::make_shared<State>()) {
    state_->make_clock = std::move(clock);
    state_->waits = waits;
    state_->wall_ms = wall_ms ? std::move(wall_ms) : steady_ms;
}

GlyphChecker::~GlyphChecker() {
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        if (state_->idle) state_->idle->stop = true;
        state_->idle.reset();
    }
    state_->changed.notify_all();
}

GlyphCheck GlyphChecker::check(const std::string& name, const FontBytes& bytes, std::span<const GlyphQuery> queries,
                               GlyphCheckOf of) {
    State& state = *state_;
    std::unique_lock<std::mutex> hold(state.lock);
    const std::int64_t deadline = state.wall_ms() + state.waits.wall_ms;
    // Waits, looking every kLookEvery, for `ready` until the deadline; whether it came.
    const auto wait_until = [&](const auto& ready) {
        while (!ready()) {
            if (state.wall_ms() >= deadline) return false;
            state.changed.wait_for(hold, kLookEvery, ready);
        }
        return true;
    };
    State::Font& font = state.fonts[name];
    // A font's checks run one at a time; a trial waits while too many trials given up on still run.
    const auto thread_free = [&] {
        return !font.running && (of == GlyphCheckOf::InUse || state.trials_given_up < kMaxGivenUpChecks);
    };
    Job job{name, bytes, {}};
    for (;;) {
        if (font.bytes != bytes) {
            font.bytes = bytes;
            font.known.clear();
            font.too_costly = false;
        }
        if (font.too_costly) return {GlyphCheckEnd::TooCostly, {}};
        job.queries.clear();
        for (const GlyphQuery& q : queries) {
            if (font.known.count(q) == 0 && std::find(job.queries.begin(), job.queries.end(), q) == job.queries.end())
                job.queries.push_back(q);
        }
        if (job.queries.empty()) return answers(font, queries);
        if (thread_free()) break;
        // Late, unless it waits: the check it waited for may have told the font meanwhile.
        if (!state.waits.for_threads || !wait_until(thread_free))
            return answers(font, queries);
    }
    std::shared_ptr<Worker> worker = take_worker(state_, of);
    if (!worker) {
        GlyphCheck late = answers(font, queries);
        late.no_thread = true;
        return late;
    }

    // Given up on, the check goes on on its thread, nobody waiting: the font's next check waits for it.
    const auto give_up = [&](GlyphCheckEnd end) {
        worker->given_up = true;
        ++state.given_up_running;
        if (worker->trial) ++state.trials_given_up;
        font.running = true;
        if (end == GlyphCheckEnd::TooCostly) {
            font.too_costly = true;
            return GlyphCheck{GlyphCheckEnd::TooCostly, {}};
        }
        return answers(font, queries);
    };
    worker->glyphs_done.store(0);
    // A new thread makes its clock first; one that gets no time for it is handed the check all the same.
    if (!wait_until([&] { return static_cast<bool>(worker->clock); })) {
        worker->job = std::move(job);
        state.changed.notify_all();
        return give_up(GlyphCheckEnd::Late);
    }
    const std::int64_t started = worker->clock();
    worker->job = std::move(job);
    state.changed.notify_all();
    for (;;) {
        state.changed.wait_for(hold, kLookEvery, [&] { return worker->told.has_value(); });
        if (worker->told) break;
        if (!glyph_work_fits(worker->clock() - started, worker->glyphs_done.load() + 1))
            return give_up(GlyphCheckEnd::TooCostly);
        if (state.wall_ms() >= deadline) return give_up(GlyphCheckEnd::Late);
    }
    const GlyphCheckEnd end = worker->told->end;
    worker->told.reset();
    state.idle = worker;
    if (end == GlyphCheckEnd::TooCostly) return {GlyphCheckEnd::TooCostly, {}};
    return answers(font, queries);
}

void GlyphChecker::forget(const std::string& name) {
    std::lock_guard<std::mutex> hold(state_->lock);
    auto it = state_->fonts.find(name);
    if (it == state_->fonts.end()) return;
    // The bytes go with the font, unless a check of it runs: no second one starts meanwhile.
    if (!it->second.running) {
        state_->fonts.erase(it);
        return;
    }
    it->second.known.clear();
    it->second.too_costly = false;
}

bool GlyphChecker::running(const std::string& name) const {
    std::lock_guard<std::mutex> hold(state_->lock);
    auto it = state_->fonts.find(name);
    return it != state_->fonts.end() && it->second.running;
}

int GlyphChecker::given_up_running() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->given_up_running;
}

}  // namespace tavrin::gui
