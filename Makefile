# The two commands a new user needs: `make demo` and `make test`.  Both first install whatever
# Debian packages are missing, so a fresh machine needs nothing else.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_BENCH ?= build-bench
BUILD_FUZZ ?= build-fuzz
JOBS       ?= 2
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# The two test builds keep the layers as shared libraries: one copy of each on disk instead of one
# in every test executable.  ccache, when the machine has it, serves unchanged sources.
LAUNCHER   := $(shell command -v ccache >/dev/null 2>&1 && echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache")
# ccache keys on paths relative to the checkout, so a fresh checkout elsewhere on the same machine
# (a CI run) reuses the objects of the builds made before it.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
TESTFLAGS  := -DKESTRALINE_WERROR=ON -DKESTRALINE_SHARED_LAYERS=ON $(LAUNCHER)

.PHONY: all deps deps-test build build-asan demo examples test test-normal test-asan bench clean

all: build

deps:
	@scripts/install-deps

# The outside tools some tests check the program against (never linked into it).
deps-test:
	@scripts/install-deps --test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TESTFLAGS)

$(BUILD_ASAN)/CMakeCache.txt:
	cmake -S . -B $(BUILD_ASAN) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKESTRALINE_SANITIZE=ON $(TESTFLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(BUILD_ASAN)/CMakeCache.txt
	cmake --build $(BUILD_ASAN) -j $(JOBS)

demo: build
	@scripts/demo $(BUILD)/kestraline

# The example feature tables, written by the table tool from their JSON sources, the CSV export
# of Roads, and the same tables in the SQLite database of the database discipline "Highways
# Roads" (a File DSN beside its database file).  The executable alone is built for it.
EXAMPLE_TABLES := examples/server/Standards/Highways/Disciplines/Roads
EXAMPLE_DATABASE := examples/server/Databases/Highways Roads
examples: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kestraline
	$(BUILD)/kestraline table build examples/tables/Roads.json "$(EXAMPLE_TABLES)/Roads.dict" --force
	$(BUILD)/kestraline table build examples/tables/Survey.json "$(EXAMPLE_TABLES)/Survey.dict" --force
	$(BUILD)/kestraline table exportcsv "$(EXAMPLE_TABLES)/Roads.dict" examples/tables/Roads.csv --force
	rm -f "$(EXAMPLE_DATABASE).sqlite"
	$(BUILD)/kestraline table storedb "$(EXAMPLE_DATABASE).dsn" "$(EXAMPLE_TABLES)/Roads.dict" "$(EXAMPLE_TABLES)/Survey.dict"

# Both builds are made and both suites run; either failing fails the target.  Each suite gets a
# throwaway PostgreSQL cluster so the database tests run against it as well as SQLite; the
# cluster is removed afterwards, also when tests fail.
test: deps-test build build-asan
	@status=0; \
	echo "== tests (normal build)"; \
	scripts/pg-test-cluster run ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure || status=1; \
	echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"; \
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  scripts/pg-test-cluster run ctest --test-dir $(BUILD_ASAN) -j $(JOBS) --output-on-failure || status=1; \
	echo "== fuzzing (ten targets, 20 s each)"; scripts/run-fuzz 20 || status=1; \
	exit $$status

bench: deps
	cmake -S . -B $(BUILD_BENCH) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DKESTRALINE_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true
	scripts/bench-check $(BUILD_BENCH)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_BENCH) $(BUILD_FUZZ)
