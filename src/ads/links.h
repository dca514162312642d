// The publisher's pages the ads manager links to: the one place the project keeps them.
// Reserved example-domain addresses until the project has pages of its own.
#pragma once

namespace sr::links {
inline constexpr const char* kPrivacyPolicy = "https://example.com/shardrun/privacy";
inline constexpr const char* kMoreApps = "https://example.com/shardrun/more-apps";
inline constexpr const char* kSecondAccountPrivacy = "https://example.com/shardrun/second/privacy";
inline constexpr const char* kSecondAccountMoreApps = "https://example.com/shardrun/second/more-apps";
}  // namespace sr::links
