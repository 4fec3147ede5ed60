# Kelto: `make run` builds and starts the app, `make test` runs every test.
# Both first install whatever is missing (Debian packages, npm packages).

BUILD ?= build
JOBS ?= $(shell nproc)
NODE_TEST = node --test --test-reporter=tap --test-concurrency=1
# Page test files run two at a time: a file's Chromium waits on its page most of the time, so two
# files keep both cores busy. Each file has its own server port and browser.
E2E_FILES_AT_ONCE ?= 2

.PHONY: all deps build page run dev package check-deb-install test lint test-shell test-page test-e2e test-desktop bench clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The page's modules as one script and one sheet, for the Chromium suite (the app embeds the modules).
page: deps
	node tools/bundle-page.js --out $(BUILD)/page

run: build
	$(BUILD)/kelto

# The shell on the dev server (start `npm run dev` in another terminal first).
dev: build
	$(BUILD)/kelto --dev

# The Debian package, build/kelto-desktop_VERSION_ARCH.deb (CPack; dependencies from dpkg-shlibdeps).
package: build
	cd $(BUILD) && cpack -G DEB

# Installs that package into a throw-away Debian root and opens a kelto:// link there (slow:
# downloads the dependencies from Debian; not part of `make test`).
check-deb-install: build
	BUILD=$(BUILD) scripts/check-deb-install.sh

test: build
	$(MAKE) --no-print-directory lint test-shell test-page test-e2e test-desktop

# ESLint, and no test, benchmark or script reading a path outside the repository.
lint:
	npx eslint .
	node scripts/check-inside-repo.js

test-shell:
	cd $(BUILD) && ctest --output-on-failure

# Pure page logic in four zones: far east (UTC+14), far west (UTC-10), a half-hour offset and one
# with daylight saving. Dates are local calendar dates everywhere, so every zone must agree.
PAGE_ZONES = Pacific/Kiritimati Pacific/Honolulu Asia/Kolkata America/New_York
test-page:
	@set -e; for tz in $(PAGE_ZONES); do echo "# TZ=$$tz"; TZ=$$tz $(NODE_TEST) tests/page; done

# Against the page bundled from the same sources, which opens in half the time in a fresh context (a
# test file run on its own serves the modules).
test-e2e: page
	KELTO_PAGE_BUNDLE=$(abspath $(BUILD))/page node --test --test-reporter=tap --test-concurrency=$(E2E_FILES_AT_ONCE) tests/e2e

test-desktop:
	KELTO_BIN=$(abspath $(BUILD))/kelto $(NODE_TEST) tests/desktop

bench: build
	@for b in bench/*.sh; do [ -x "$$b" ] && "$$b"; done; true
	@for b in bench/*.js; do [ -f "$$b" ] && node "$$b"; done; true

clean:
	rm -rf $(BUILD)
