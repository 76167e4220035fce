# make run   - build the program and start the dialogue
# make test  - install what a fresh machine lacks, build with sanitizers, run every test
# make bench - build optimised and run the benchmarks

BUILD      := build
TEST_BUILD := build-test
JOBS       ?= $(shell nproc)
APT_PACKAGES := python3-pexpect python3-mpmath python3-iapws tmux

.PHONY: all run test deps bench clean

all: $(BUILD)/morvandelquistor

$(BUILD)/morvandelquistor: FORCE
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target morvandelquistor

run: $(BUILD)/morvandelquistor
	./$(BUILD)/morvandelquistor

deps:
	@missing=""; for p in $(APT_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMORV_SANITIZE=ON -DMORV_WERROR=ON >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMORV_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	bench/run_all

clean:
	rm -rf $(BUILD) $(TEST_BUILD)

FORCE:
