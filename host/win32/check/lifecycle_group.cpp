// The lifecycle group: instances installed, initialised, framed and killed, one alone, two
// interleaved, then many lives of two, with the sound library held, findable and absent. A
// life fails on a fault of an instance (a crash, a callback that is not __stdcall, a panel
// service the host does not offer), on the library's references left otherwise than found, and
// on a named variable still registered after the kills.
#include <set>

#include "host/win32/check/drive.h"
#include "host/win32/check/rig.h"

namespace host::check {

namespace {

constexpr int kLives = 1000, kQuickLives = 100;
constexpr int kFramesAlone = 20;  // of a single life
// Few frames in each of the many lives: a frame without the library held costs milliseconds
// under Wine, as the gauges search the DLL path for it on every PreUpdate.
constexpr int kFramesMany = 3;

constexpr SoundMode kModes[] = {SoundMode::Held, SoundMode::Findable, SoundMode::Absent};

// Most lives with the library held (loading it from disk costs a millisecond or more); every
// tenth findable, so that the modules load and release it themselves, and every tenth absent.
SoundMode many_lives_mode(int life) {
  switch (life % 10) {
    case 4: return SoundMode::Findable;
    case 9: return SoundMode::Absent;
    default: return SoundMode::Held;
  }
}

struct Stage {
  std::string name;  // "two interleaved instances, sound library held"
  LifePlan plan;
};

// What was wrong with a life, by kind (so that each is reported once) and in words.
struct Problem {
  std::string kind, what;
};

std::optional<Problem> judge(const Life& life) {
  if (!life.fault.empty()) return Problem{"fault", life.fault};
  if (life.sound == SoundMode::Held && !life.sound_after_kill)
    return Problem{"steal",
                   "released a reference to the sound library GaugeSound that it never took: "
                   "the library was unloaded under a simulator that had it loaded"};
  if (life.sound == SoundMode::Findable && life.sound_after_kill)
    return Problem{"leak",
                   "kept a reference to the sound library GaugeSound: it loaded the library "
                   "and had not released it after PreKill, so the library stays loaded"};
  if (!life.named_after_kill.empty()) {
    const std::string& name = life.named_after_kill.front();
    return Problem{"named " + name, "the named variable \"" + name +
                                        "\" is still registered after PreKill: every named "
                                        "variable a gauge registers must be withdrawn "
                                        "(unregister_var_by_name) by the end of its kill"};
  }
  return std::nullopt;
}

std::vector<Stage> stages(int lives, bool with_library) {
  std::vector<Stage> out;
  for (auto mode : kModes) {
    if (!with_library && mode != SoundMode::Absent) continue;
    const std::string library = std::string(", sound library ") + sound_mode_name(mode);
    auto fixed = [mode](int) { return mode; };
    out.push_back({"one instance" + library, {1, 1, kFramesAlone, fixed}});
    out.push_back({"two interleaved instances" + library, {1, 2, kFramesAlone, fixed}});
  }
  Stage many{std::to_string(lives) + " lifecycles of two interleaved instances",
             {lives, 2, kFramesMany, many_lives_mode}};
  if (!with_library) many.plan.sound = [](int) { return SoundMode::Absent; };
  out.push_back(many);
  return out;
}

}  // namespace

Group check_lifecycle(const std::string& path, const Settings& settings) {
  Group g{"lifecycle"};
  Rig s(path, settings);
  if (s.life_faulted) {
    g.fail("loading", without_path(path, s.problem));
    return g;
  }
  if (s.not_runnable(g)) return g;
  const bool with_library = s.sound.problem().empty();
  const int lives = settings.quick ? kQuickLives : kLives;
  for (const gauge::GaugeHeader* header : s.module->gauges) {
    std::set<std::string> reported;
    const std::string gauge = std::string("gauge ") + header->name + ", ";
    for (const Stage& stage : stages(lives, with_library)) {
      s.sound.release_strays();
      run_lives(s.bench, *s.module, header->name, s.sound, stage.plan, [&](const Life& life) {
        auto problem = judge(life);
        if (!problem) return true;
        if (reported.insert(problem->kind).second) {
          std::string where = gauge + stage.name;
          if (stage.plan.lives > 1)
            where += ", life " + std::to_string(life.index + 1) + " (sound library " +
                     sound_mode_name(life.sound) + ")";
          g.fail(where, problem->what);
        }
        return false;
      });
      if (reported.count("fault")) break;  // every life after would fault alike
      // Each life would leave more.
      if (const auto left = s.threads_left(); !left.empty()) {
        g.fail(gauge + stage.name,
               left.front() +
                   (left.size() > 1 ? " (and " + std::to_string(left.size() - 1) + " more)"
                                    : std::string()) +
                   " is still running after PreKill: a gauge must end every thread it starts by "
                   "the end of its kill, as the simulator may unload the module then");
        break;
      }
      // References kept over lives with the library held show once the host lets go.
      if (int kept = s.sound.release_strays(); kept > 0 && reported.insert("leak").second)
        g.fail(gauge + stage.name,
               (kept == 1 ? std::string("kept a reference")
                          : "kept " + std::to_string(kept) + " references") +
                   " to the sound library GaugeSound after PreKill: a gauge must release "
                   "every reference it takes");
    }
  }
  if (g.verdict == Verdict::Pass)
    g.reason =
        "one and two interleaved instances, then " + std::to_string(lives) +
        " lifecycles of two; sound library " +
        (with_library ? "held, findable and absent" : "absent only (" + s.sound.problem() + ")");
  return g;
}

}  // namespace host::check
