/*
 * Builds small token streams by hand and walks them with cursors, checking that a group counts as
 * one step from outside and can be entered with `inside`, also after being appended to another
 * stream.
 */
#include <gtest/gtest.h>

#include "syntax/token_stream.h"

namespace bk {
namespace {

TEST(TokenStream, GroupsRecordTheirEnds) {
  TokenStream s;
  s.ident("a", 1);
  std::size_t g = s.open_group(Delimiter::Parenthesis, 2);
  s.punct(':', Spacing::Joint, 3);
  s.punct(':', Spacing::Alone, 4);
  s.close_group(g, 5);
  s.ident("b", 6);
  Cursor c = s.cursor();
  ASSERT_TRUE(c.ident("a"));
  c = c.next();
  ASSERT_TRUE(c.group(Delimiter::Parenthesis));
  Cursor in = c.inside();
  EXPECT_TRUE(in.punct(':'));
  EXPECT_TRUE(in->joint());
  in = in.next().next();
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(in.span(), 5u);  // nothing left: the closing delimiter
  // `c` still stands on the group, so one step passes its contents and its End.
  c = c.next();
  EXPECT_TRUE(c.ident("b"));
  EXPECT_TRUE(c.next().eof());
}

TEST(TokenStream, AppendKeepsGroupsWhole) {
  TokenStream inner;
  std::size_t g = inner.open_group(Delimiter::Brace, 0);
  inner.ident("x", 0);
  inner.close_group(g, 0);
  TokenStream outer;
  outer.ident("y", 0);
  outer.append(inner);
  // The second copy starts at entry 4 instead of 1, so its extent must hold at either position.
  outer.append(inner);
  Cursor c = outer.cursor().next();
  ASSERT_TRUE(c.group(Delimiter::Brace));
  c = c.next();
  ASSERT_TRUE(c.group(Delimiter::Brace));
  EXPECT_TRUE(c.inside().ident("x"));
  EXPECT_TRUE(c.next().eof());
}

}  // namespace
}  // namespace bk
