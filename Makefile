# One entry point: `make run` sets up and starts the engine, `make test`
# sets up, builds and runs every test.
BUILD := build
FUZZ_BUILD := build-fuzz
SANITIZE_BUILD := build-sanitize
TSAN_BUILD := build-tsan
JOBS := $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 120

# Debian packages the build, the tests, the fuzzers and the benchmarks need.
PACKAGES := g++ make cmake libgtest-dev libgmock-dev libbenchmark-dev libtsan2 clang libclang-rt-14-dev man-db xvfb xauth xboard grhino quarry xdotool imagemagick libcurl4-openssl-dev libgtkmm-4.0-dev libopenmpi-dev openmpi-bin
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps build run gui install uninstall test fuzz-build fuzz sanitize bench eval book clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
		echo "Installing:$$missing"; \
		$(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVEXO_MPI=ON
	cmake --build $(BUILD) -j $(JOBS)

# A game at the terminal: the engine plays white and thinks on the
# player's time; "help" lists the commands.
run: build
	./$(BUILD)/vexo -mode 0 -level 14 -ponder on

# The desktop program, with the engine beside it.
gui: build
	./$(BUILD)/mivaro

# The two engines into $(PREFIX)/bin, the shipped data into
# $(PREFIX)/share/vexo and the manual page; DESTDIR stages the whole tree
# elsewhere (for packaging). The engines find their data from bin/ wherever
# the tree is moved.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	rm -f "$(DESTDIR)$(PREFIX)/bin/vexo" "$(DESTDIR)$(PREFIX)/bin/vexo-generic" "$(DESTDIR)$(PREFIX)/share/man/man1/vexo.1"
	rm -rf "$(DESTDIR)$(PREFIX)/share/vexo"

fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DVEXO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Unit and program tests of both builds, then every fuzz target replaying
# its corpus under the sanitizers.
test: build fuzz-build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)

# Each target fuzzes for FUZZ_SECONDS from a copy of its corpus; findings
# are written to $(FUZZ_BUILD)/findings.
fuzz: fuzz-build
	@mkdir -p $(FUZZ_BUILD)/findings
	@for t in $(FUZZ_BUILD)/tests/fuzz/fuzz_*; do \
		name=$$(basename $$t); work=$(FUZZ_BUILD)/corpus/$$name; \
		mkdir -p $$work && cp -n tests/fuzz/corpus/$$name/* $$work/ 2>/dev/null; \
		echo "== $$name: $(FUZZ_SECONDS) s"; \
		$$t -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ_BUILD)/findings/$$name- $$work || exit 1; \
	done

# data/eval.dat from the WThor databases beside the project (../shared):
# the tournament games of 1977-2018 and the book games; 2019 and 2020 are
# kept out as the test set. Two stages: positions with at most
# FIRST_LABEL_EMPTIES empty squares get their exact score from the solver
# and weights fitted to those play SELFPLAY_GAMES games against themselves
# from random openings (finished exactly from 20 empties); then the exact
# scores reach LABEL_EMPTIES and the final weights are fitted to the games
# and the self-play positions with at most SELFPLAY_MAX_EMPTIES empty squares
# (earlier ones, far from any human game, made the error of the opening
# worse). Long steps run in two shards at once and resume where they stopped
# when run again. Intermediate files go to LEARN_DIR.
WTHOR := ../shared/data/wthor
LEARN_DIR ?= /tmp/vexo-learn
EPOCHS ?= 200
FIRST_LABEL_EMPTIES ?= 14
LABEL_EMPTIES ?= 16
SELFPLAY_GAMES ?= 10000
SELFPLAY_LEVEL ?= 6
SELFPLAY_MAX_EMPTIES ?= 40
TEST_LABEL_EMPTIES ?= 23
LEARN := ./$(BUILD)/vexo-learn
# $(call in_two_shards,command,output stem,output suffix,arguments after the output)
in_two_shards = $(1) $(2)-0$(3) $(4) --shard 0/2 & first=$$!; $(1) $(2)-1$(3) $(4) --shard 1/2 || exit 1; wait $$first || exit 1
# $(call label_set,set,max empties): exact scores into <set>-exact.bin
define label_set
	$(call in_two_shards,$(LEARN) label data/eval.dat $(LEARN_DIR)/$(1).bin,$(LEARN_DIR)/$(1),.bin,$(2))
	$(LEARN) merge $(LEARN_DIR)/$(1).bin $(LEARN_DIR)/$(1)-exact.bin $(2) $(LEARN_DIR)/$(1)-0.bin $(LEARN_DIR)/$(1)-1.bin
endef
eval: build
	@mkdir -p $(LEARN_DIR)
	$(LEARN) extract $(LEARN_DIR)/train.bin $(foreach y,$(shell seq 1977 2018),$(WTHOR)/WTH_$(y).wtb) $(wildcard $(WTHOR)/extra/*.wtb)
	$(LEARN) extract $(LEARN_DIR)/test.bin $(WTHOR)/WTH_2019.wtb $(WTHOR)/WTH_2020.wtb
	$(call label_set,train,$(FIRST_LABEL_EMPTIES))
	$(LEARN) fit $(LEARN_DIR)/games.dat $(EPOCHS) $(LEARN_DIR)/train-exact.bin
	$(call in_two_shards,$(LEARN) selfplay $(LEARN_DIR)/games.dat,$(LEARN_DIR)/selfplay,.wtb,$(SELFPLAY_GAMES) $(SELFPLAY_LEVEL))
	$(LEARN) extract $(LEARN_DIR)/selfplay.bin $(LEARN_DIR)/selfplay-0.wtb $(LEARN_DIR)/selfplay-1.wtb --max-empties $(SELFPLAY_MAX_EMPTIES)
	$(call label_set,train,$(LABEL_EMPTIES))
	$(LEARN) fit $(LEARN_DIR)/eval.dat $(EPOCHS) $(LEARN_DIR)/train-exact.bin $(LEARN_DIR)/selfplay.bin
	$(call label_set,test,$(TEST_LABEL_EMPTIES))
	$(LEARN) test $(LEARN_DIR)/eval.dat $(LEARN_DIR)/test-exact.bin 8 --seen $(LEARN_DIR)/train.bin $(LEARN_DIR)/selfplay.bin
	cp $(LEARN_DIR)/eval.dat data/eval.dat

# data/book.dat with the engine's own book commands
# (tools/book/make_book.sh): a new book whose leaves are searched at
# BOOK_LEVEL; every opening of up to BOOK_OPENINGS moves (0: none); the
# tournament games of ../shared (1977-2018) to move BOOK_DEPTH; then
# deviate from every opening of up to BOOK_GROW_PLIES moves and enhance
# from the start, down to move BOOK_GROW_DEPTH, for BOOK_GROW_MINUTES; then
# fix. Leaves searched at level 14 (depth 14 with probcut) made the engine
# weaker at level 10 (full width to depth 10): the book's leaves must
# out-search the levels it plays at. Every step leaves a
# saved book in BOOK_DIR and a run resumes where the last stopped; run
# again (or with a larger depth) to grow the book.
BOOK_DIR ?= /tmp/vexo-book-level$(BOOK_LEVEL)
BOOK_LEVEL ?= 20
BOOK_OPENINGS ?= 6
BOOK_DEPTH ?= 8
BOOK_GROW_DEPTH ?= 14
BOOK_GROW_PLIES ?= 4
BOOK_GROW_MINUTES ?= 120
BOOK_DEVIATE ?= 2 6
BOOK_ENHANCE ?= 2 4
book: build
	LEVEL=$(BOOK_LEVEL) OPENINGS=$(BOOK_OPENINGS) DEPTH=$(BOOK_DEPTH) GROW_DEPTH=$(BOOK_GROW_DEPTH) GROW_PLIES=$(BOOK_GROW_PLIES) \
		GROW_MINUTES=$(BOOK_GROW_MINUTES) DEVIATE="$(BOOK_DEVIATE)" ENHANCE="$(BOOK_ENHANCE)" \
		tools/book/make_book.sh ./$(BUILD)/vexo $(WTHOR) $(BOOK_DIR) data/book.dat

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the threaded tests under ThreadSanitizer.
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DVEXO_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(TSAN_BUILD) -DVEXO_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) \
		-R '(Parallel|Hash|Event|Stop|TextUI|XBoard|Cassio|Ggs|MivaroLink|MivaroBookUpdate)'


bench: build
	./bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD)
