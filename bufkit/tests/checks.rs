//! The message of a failed `concat_assert!`: its pieces joined in order, numbers in decimal.

fn message(f: fn()) -> String {
    let e = std::panic::catch_unwind(f).unwrap_err();
    e.downcast::<String>().map(|s| *s).unwrap_or_default()
}

#[test]
fn pieces_are_joined_with_numbers_in_decimal() {
    #[rustfmt::skip]
    let cases: &[(fn(), &str)] = &[
        (|| bufkit::concat_assert!(false, "zero: ", 0u64), "zero: 0"),
        (|| bufkit::concat_assert!(false, "max ", u64::MAX, "!"), "max 18446744073709551615!"),
        (|| bufkit::concat_assert!(false, "a", "b", 10u64, "c", 7u64), "ab10c7"),
        (|| bufkit::concat_assert!(false, "field 'r#type', 'é'"), "field 'r#type', 'é'"),
    ];
    for (check, want) in cases {
        assert_eq!(message(*check), *want);
    }
    // A true condition is the unit value, in a constant too.
    const _: () = bufkit::concat_assert!(1 + 1 == 2, "never");
}

#[test]
fn an_overlong_message_is_cut_at_a_character_boundary() {
    // The message is cut at its capacity (1024 bytes) without splitting a character, wherever in the
    // character the capacity falls: on its first byte, or on one of the bytes after it.
    #[rustfmt::skip]
    let cases = [("", 'x'), ("x", 'é'), ("", 'é'), ("x", '€'), ("xy", '€'), ("", '€'), ("xy", 'ก'), ("x", '😀'),
                 ("xyz", '😀')];
    for (prefix, c) in cases {
        let m = message_of(prefix, c);
        let whole = (1024 - prefix.len()) / c.len_utf8() * c.len_utf8() + prefix.len();
        assert_eq!(m.len(), whole, "{prefix:?} then {c:?}s");
        assert!(m.starts_with(prefix) && m[prefix.len()..].chars().all(|x| x == c), "{prefix:?} then {c:?}s");
    }
}

fn message_of(prefix: &'static str, c: char) -> String {
    let e = std::panic::catch_unwind(move || {
        let long = c.to_string().repeat(2000);
        bufkit::concat_assert!(false, prefix, long.as_str())
    })
    .unwrap_err();
    e.downcast::<String>().map(|s| *s).unwrap_or_default()
}
