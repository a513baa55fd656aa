# make test: install what is missing, configure, build and run every test.
# make run:  set up and start the handheld program on simulated hardware.
# make run-menu: start the autorun menu on a demo install medium.
# make run-desktop: start the desktop tag station on a simulated S001 coupler.
JOBS ?= $(shell nproc)
PRESET ?= debug

.PHONY: test run run-menu run-desktop deps build sanitize tsan clang bench fuzz clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# Every target built with clang (its warnings are errors, as gcc's are) and the address and
# undefined-behaviour sanitizers, and every test run on that build. Its test preset preloads
# unixODBC's installer library: the driver manager unloads it after each connection with the
# settings it read still allocated, which the leak checker would report in every process
# that connects; kept loaded, that memory stays reachable and nothing needs suppressing.
sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# Only the threaded tests are built and run with the thread sanitizer.
tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target threaded_tests
	ctest --preset tsan -j $(JOBS) -L threads

# A plain clang build without sanitizers (CI's clang build is `make sanitize`).
clang: deps
	cmake --preset clang >/dev/null
	cmake --build --preset clang -j $(JOBS)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	bash scripts/run-benchmarks.sh build/release

# The run targets build only the programs they start, and configure a build folder only
# when it is not configured yet (a changed CMakeLists makes the build configure again by
# itself), so that a window appears within seconds when nothing changed.
run-build = @bash scripts/install-deps.sh >/dev/null && \
	{ [ -f build/$(PRESET)/CMakeCache.txt ] || cmake --preset $(PRESET) >/dev/null; } && \
	cmake --build --preset $(PRESET) -j $(JOBS) --target

run:
	$(run-build) inspection make-demo-device corvane-db coupler-sim
	@bash scripts/run.sh build/$(PRESET)

run-menu:
	$(run-build) lumbrel make-demo-pictures
	@bash scripts/run-menu.sh build/$(PRESET)

run-desktop:
	$(run-build) corvane make-demo-desktop make-demo-device corvane-db coupler-sim
	@bash scripts/run-desktop.sh build/$(PRESET)

clean:
	rm -rf build

fuzz: deps
	bash scripts/run-fuzz.sh
