# Shortcuts for the two scripts the README describes.
.PHONY: demo test quick lint clean

FLOW ?= mix

demo:
	scripts/demo.sh $(FLOW)

test:
	scripts/test.sh

# The everyday loop: builds what changed and runs the fast tests, in seconds.
quick:
	cmake --workflow --preset quick

lint:
	scripts/lint.sh

clean:
	rm -rf build
