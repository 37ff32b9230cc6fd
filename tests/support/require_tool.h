#pragma once
// A test that reads our output with an outside program must not pass when the program
// is missing. scripts/setup.sh installs every one of them, so a missing one is a failure
// that names what to install, never a skip that would pass unseen.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

// Fails the calling test (from a test body, fixture SetUp or a void helper) when the
// program is not on PATH.
#define KX_REQUIRE_PROGRAM(program)                                                  \
  do {                                                                               \
    const std::string kx_required_program_(program);                                 \
    if (!::kx::test::HaveProgram(kx_required_program_)) {                            \
      GTEST_FAIL() << kx_required_program_ << " is not installed (scripts/setup.sh)"; \
    }                                                                                \
  } while (false)

// As above for a Python module, such as fontTools (package python3-fonttools).
#define KX_REQUIRE_PYTHON_MODULE(module)                                             \
  do {                                                                               \
    const std::string kx_required_module_(module);                                   \
    if (!::kx::test::HavePythonModule(kx_required_module_)) {                        \
      GTEST_FAIL() << "python3 with " << kx_required_module_                        \
                   << " is not installed (scripts/setup.sh)";                       \
    }                                                                                \
  } while (false)
