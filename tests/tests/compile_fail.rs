//! The compiler rejects the fixtures in `tests/fail/` with exactly the errors their annotations expect, at
//! the line and column of each annotation's caret (the harness in `tests/src/lib.rs` says how they read).

use bufkit_tests::{check, fixtures_in};

#[test]
fn fixtures_fail_with_their_errors_at_their_tokens() {
    let fixtures = fixtures_in("fail");
    for f in &fixtures {
        assert!(!f.expected.is_empty(), "{} expects no error", f.path.display());
    }
    check("bufkit-fixtures", &fixtures, "");
}

/// A broken invariant inside the generator reaches the compiler as the derive's own error, with its message,
/// instead of taking the compiler down. The switch that provokes it exists only in this test's build.
#[test]
fn an_internal_failure_is_the_derives_error() {
    check(
        "bufkit-internal-failure",
        &fixtures_in("internal-failure"),
        "bufkit_derive_impl = { path = \"$ROOT/bufkit_derive_impl\", features = [\"internal-failure-test\"] }",
    );
}
