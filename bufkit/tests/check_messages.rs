//! The checks that derived code writes fail with the same message whether `concat_assert!` takes its short
//! path for them or joins the pieces one by one.

use std::panic::catch_unwind;

fn message(check: fn()) -> String {
    let failure = catch_unwind(check).expect_err("the check passed");
    match failure.downcast::<String>() {
        Ok(s) => *s,
        Err(other) => other.downcast_ref::<&str>().map(|s| s.to_string()).unwrap_or_default(),
    }
}

#[test]
// The parentheses around a first piece are the point: they take the macro's general path.
#[allow(unused_parens, clippy::type_complexity)]
fn derived_checks_read_as_their_pieces_joined() {
    let (required, found) = (32u64, 20u64);
    // Each row: the check as derived code writes it, then the same pieces with the first one in parentheses,
    // which is not a literal and so takes the general path.
    let cases: [(fn(), fn(), &str); 4] = [
        (
            || {
                bufkit::concat_assert!(
                    false,
                    "offset between fields '",
                    "p",
                    "' and '",
                    "x",
                    "' must be at least ",
                    32u64,
                    " (currently: ",
                    20u64,
                    ")"
                )
            },
            || {
                bufkit::concat_assert!(
                    false,
                    ("offset between fields '"),
                    "p",
                    "' and '",
                    "x",
                    "' must be at least ",
                    32u64,
                    " (currently: ",
                    20u64,
                    ")"
                )
            },
            "offset between fields 'p' and 'x' must be at least 32 (currently: 20)",
        ),
        (
            || {
                bufkit::concat_assert!(
                    false,
                    "offset of field '",
                    "r#type",
                    "' must be a multiple of ",
                    16u64,
                    " (current offset: ",
                    4u64,
                    ")"
                )
            },
            || {
                bufkit::concat_assert!(
                    false,
                    ("offset of field '"),
                    "r#type",
                    "' must be a multiple of ",
                    16u64,
                    " (current offset: ",
                    4u64,
                    ")"
                )
            },
            "offset of field 'r#type' must be a multiple of 16 (current offset: 4)",
        ),
        (
            || {
                bufkit::concat_assert!(
                    false,
                    "shader(align) attribute value must be at least ",
                    16u64,
                    " (field's type alignment)"
                )
            },
            || {
                bufkit::concat_assert!(
                    false,
                    ("shader(align) attribute value must be at least "),
                    16u64,
                    " (field's type alignment)"
                )
            },
            "shader(align) attribute value must be at least 16 (field's type alignment)",
        ),
        (
            || bufkit::concat_assert!(false, "size attribute value must be at least ", 16u64, " (field's type size)"),
            || bufkit::concat_assert!(false, ("size attribute value must be at least "), 16u64, " (field's type size)"),
            "size attribute value must be at least 16 (field's type size)",
        ),
    ];
    for (short, general, expected) in cases {
        assert_eq!(message(short), expected);
        assert_eq!(message(general), expected);
    }
    // A passing check is the unit value on the short path too, with its operands evaluated as written.
    let () = bufkit::concat_assert!(
        found < required,
        "offset between fields '",
        "p",
        "' and '",
        "x",
        "' must be at least ",
        required,
        " (currently: ",
        found,
        ")"
    );
}

// The short paths work inside a `const fn` evaluated by the compiler, as the derived align and size checks
// need.
const fn attribute_check(alignment: u64) {
    bufkit::concat_assert!(
        alignment <= 16u64,
        "shader(align) attribute value must be at least ",
        alignment,
        " (field's type alignment)"
    )
}
const _: () = attribute_check(16);
