#!/bin/sh
# Runs the tests of the engine's one second thread, the video decode thread,
# under ThreadSanitizer in a build of its own (build-tsan): the video
# texture's tests (among them 1000 start-stop cycles and a stop in the
# middle of a wait), its clock's, the video control's, which draw with
# Mesa on a private Xvfb, and the audio layer's storm of sounds played,
# stopped and updated from two threads. Any race report fails the run.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-tsan"
jobs="${JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRELIX_THREAD_SANITIZE=ON \
      -DCRELIX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target dgl_tests gui_tests audio_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan-suppressions.txt"
"$build/tests/dgl_tests" --gtest_filter='TheoraTexture*:MagicalTrevor*'
"$build/tests/gui_tests" --gtest_filter='GuiTheoraCtrl*'
"$build/tests/audio_tests" --gtest_filter='AudioThread*'
echo "thread checks passed"
