# The two everyday commands are `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

# Every test run: the software renderer's threads are held to two in each
# test, as the suite's game runs play side by side (more only spend the
# machine's time waking them), and a build's first run starts the longest
# cases first, from their times at an earlier run, as later runs do from
# their own.
TEST_ENV   := LP_NUM_THREADS=$${LP_NUM_THREADS-2}
seed_costs = test -f $(1)/Testing/Temporary/CTestCostData.txt || \
	install -D -m 644 tests/ctest-costs.txt $(1)/Testing/Temporary/CTestCostData.txt

.PHONY: all deps configure build test test-asan test-tsan run fuzz test-fuzz clean release

all: build

deps:
	@bash scripts/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	$(call seed_costs,$(BUILD))
	$(TEST_ENV) ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQAR_SANITIZE=ON -DQAR_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(call seed_costs,$(ASAN_BUILD))
	$(TEST_ENV) ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Of the sample's game runs (label "game"), the thread checker takes those that
# start, load, stream, reload and stop the game and play its movies and sound
# (the threads); the others drive the same threads through level content at
# ten times the cost.
TSAN_GAME_RUNS := ^(Sample(Run|Logo|Checkpoint|Crash|Data|FrontEnd)\.|DynamicLoading/)

# The ThreadSanitizer build is also the release configuration (-O3), so that
# CI sees the warnings only full optimisation gives without a build of its own.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DQAR_TSAN=ON -DQAR_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	$(call seed_costs,$(TSAN_BUILD))
	$(TEST_ENV) TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan-gl.supp:detect_deadlocks=0 \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -LE game
	$(TEST_ENV) TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan-gl.supp:detect_deadlocks=0 \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -L game -R '$(TSAN_GAME_RUNS)'

# The fuzz build is Clang with AddressSanitizer and UBSan; it builds the tests
# too, so that CI runs the suite under the sanitizers from the same build
# (`make test-fuzz`) instead of compiling everything once more.
# The optimised build (-O3), which sees warnings the others do not.
release: deps
	cmake -S . -B $(RELEASE_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DQAR_BENCH=OFF
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQAR_FUZZ=ON -DQAR_SANITIZE=ON -DQAR_BENCH=OFF -DQAR_TESTS=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# The leak checker does not follow dynamic TLS (intercept_tls_get_addr=0): the
# GL driver, loaded at run time, leaves thread-local slots whose bounds it
# misreads, and walking them at exit crashed its tracer now and then.
# A test that fails is run once more. Of the sample's game runs (2000 s of the
# normal build's test time, twice that here) the sanitizers take those that
# load and play the level's content in the game's own process and a short run
# of each kind of play (start, crash, front end, climbs, objects, fights,
# puzzle, dialogue, menus, her shot, her call-out and her errands) and the main road
# from start to load (about 210 s here); the other long runs that only
# capture sound and pictures are left to the normal build. The models they play are all tested
# here one by one.
ASAN_GAME_RUNS := ^(Sample(Logo|Crash|FrontEnd|Credits|MainRoad|CompanionShot|GuardFight|GuardsOnTheGrid|ArmedGuardsOnTheGrid|Arena|CompanionLadder|CompanionSwitch|CompanionLowWall|CompanionPark|Lane|Objects|Climb|Rock|MoonRods|Drink|CameraViews|Dialogue|Menus|ScriptMenu)\.|Looks/SampleCompanionLook\.|DynamicLoading/)
test-fuzz: fuzz
	$(call seed_costs,$(FUZZ_BUILD))
	$(TEST_ENV) ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS) --repeat until-pass:2 -LE game
	$(TEST_ENV) ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS) --repeat until-pass:2 -L game -R '$(ASAN_GAME_RUNS)'

# QAR_FRAMES only counts without a display (CI, QAR_HEADLESS, no DISPLAY or
# WAYLAND_DISPLAY): the game then quits after that many frames, and without it
# runs until it is stopped (a window runs until the player closes it). `make
# run` gives 600 only when the user set no QAR_FRAMES of his own.
# A relative QAR_INPUT_SCRIPT names a file from here, not from the game's folder.
# HARBOUR=1 runs the folder that starts in the harbour (build/game-harbour),
# as the sample tests do, for the input scripts written for that start.
GAME_DIR := $(if $(HARBOUR),game-harbour,game)
run: build
	cmake --build $(BUILD) --target $(GAME_DIR)
	cd $(BUILD)/$(GAME_DIR) && QAR_FRAMES="$${QAR_FRAMES-600}"$(if $(QAR_INPUT_SCRIPT), QAR_INPUT_SCRIPT=$(abspath $(QAR_INPUT_SCRIPT))) ./TarvoOfOstrel

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD)
