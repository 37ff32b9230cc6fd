#pragma once
// A test that reads our output with an outside program must not pass when the program
// is missing: it reports itself skipped and names what to install.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

// Skips the calling test (from a test body, fixture SetUp or a void helper) when the
// program is not on PATH. The checks made before it still count.
#define KX_REQUIRE_PROGRAM(program)                                                  \
  do {                                                                               \
    const std::string kx_required_program_(program);                                 \
    if (!::kx::test::HaveProgram(kx_required_program_)) {                            \
      GTEST_SKIP() << kx_required_program_ << " is not installed";                   \
    }                                                                                \
  } while (false)

// As above for a Python module, such as fontTools (package python3-fonttools).
#define KX_REQUIRE_PYTHON_MODULE(module)                                             \
  do {                                                                               \
    const std::string kx_required_module_(module);                                   \
    if (!::kx::test::HavePythonModule(kx_required_module_)) {                        \
      GTEST_SKIP() << "python3 with " << kx_required_module_ << " is not installed"; \
    }                                                                                \
  } while (false)
