# The stand-in for tests whose tool is not installed: fails, naming the tool and how to get it.
message(FATAL_ERROR "${TOOL} is not installed, and the tests that need it cannot run; "
                    "tools/install-deps test installs it (or prints the command that does)")
