import { describe, expect, it } from "vitest";
import type { AuthUser } from "./authSlice";
import { avatarUrl, displayName, initialOf } from "./displayName";

describe("account name", () => {
  const cases: { what: string; user: AuthUser | null; name: string; initial: string }[] = [
    { what: "full name", user: { email: "kim@example.com", user_metadata: { full_name: "kim min", name: "km" } }, name: "kim min", initial: "K" },
    { what: "empty full name: the e-mail's local part", user: { email: "lee@example.com", user_metadata: { full_name: "" } }, name: "lee", initial: "L" },
    { what: "full name that is not a text", user: { email: "park@example.com", user_metadata: { full_name: 42 } }, name: "park", initial: "P" },
    { what: "e-mail beginning with the at sign", user: { email: "@example.com" }, name: "user", initial: "U" },
    { what: "no name and no e-mail", user: {}, name: "user", initial: "U" },
    { what: "no user", user: null, name: "user", initial: "U" },
    { what: "a name starting with a character beyond the BMP", user: { user_metadata: { full_name: "𝒜lice" } }, name: "𝒜lice", initial: "𝒜" },
    { what: "Korean name", user: { user_metadata: { full_name: "김민" } }, name: "김민", initial: "김" },
  ];
  it.each(cases)("$what", ({ user, name, initial }) => {
    expect(displayName(user)).toBe(name);
    expect(initialOf(displayName(user))).toBe(initial);
  });

  it("an empty name has the initial U", () => {
    expect(initialOf("")).toBe("U");
  });

  it.each([
    [{ user_metadata: { avatar_url: "https://a/p.png" } }, "https://a/p.png"],
    [{ user_metadata: { avatar_url: "" } }, null],
    [{ user_metadata: { avatar_url: 3 } }, null],
    [{}, null],
  ] as [AuthUser, string | null][])("avatar of %j", (user, url) => {
    expect(avatarUrl(user)).toBe(url);
  });
});
