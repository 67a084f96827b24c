#include "table/secret_keys.h"

#include <gtest/gtest.h>

TEST(SecretKeys, ANameIsSecretWhereverItHoldsASecretWordInAnyCase) {
    const struct {
        const char* name;
        bool secret;
    } cases[] = {
        {"DB_PASSWORD", true},
        {"db_passwd", true},
        {"ClientSecret", true},
        {"API_TOKEN", true},
        {"SSH_PRIVATE_KEY", true},
        {"stripe_api_key", true},
        {"CREDENTIALS", true},
        {"PASSWORDLESS", true},
        {"PASS", false},
        {"PRIVATE", false},
        {"KEY", false},
        {"API", false},
        {"TOKE", false},
        {"HOST", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSecretKey(c.name), c.secret) << c.name;
    }
}
