/*
 * Shared start of the plug-in validators: GoogleTest takes its own options out of argv, the
 * --option=path argument is found, and the data folder is prepared; a returned status means main()
 * exits without running checks.
 */
#include "ValidatorStart.h"
#include "DataFolder.h"

#include <gtest/gtest.h>
#include <cstring>
#include <iostream>

namespace orbiflux::checks
{
    std::optional<int> startValidator (int& argc, char** argv, const std::string& option,
                                       const std::string& what, std::string& path)
    {
        ::testing::InitGoogleTest (&argc, argv);

        // A test listing needs no plug-in, so it runs before any path is required.
        if (GTEST_FLAG_GET (list_tests))
            return RUN_ALL_TESTS();

        const auto prefix = "--" + option + "=";

        // The last match wins, so "--plugin=a --plugin=b" leaves path as "b".
        for (int i = 1; i < argc; ++i)
            if (std::strncmp (argv[i], prefix.c_str(), prefix.size()) == 0)
                path = argv[i] + prefix.size();

        if (path.empty())
        {
            std::cerr << "usage: " << argv[0] << " " << prefix << "<" << what << "> [GoogleTest options]\n";
            return 2;
        }

        if (std::string error; ! prepareDataFolder (error))
        {
            std::cerr << error << "\n";
            return 1;
        }

        return std::nullopt;
    }
}
