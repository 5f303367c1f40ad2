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
    // 'é' takes two bytes; the message is cut at its capacity without splitting a character.
    let m = message(|| {
        let long = "é".repeat(2000);
        bufkit::concat_assert!(false, "x", long.as_str())
    });
    assert!(m.len() <= 1024 && m.len() > 1000, "{}", m.len());
    assert!(m.starts_with("xéé"));
    assert!(m.ends_with('é'));
}
