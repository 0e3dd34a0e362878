// How the account button names a user.
import type { AuthUser } from "./authSlice";

function nonEmptyText(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

/** `full_name` when it is a non-empty text, else the e-mail address before its at sign, else "user". */
export function displayName(user: AuthUser | null | undefined): string {
  const full = nonEmptyText(user?.user_metadata?.full_name);
  if (full !== null) return full;
  const email = nonEmptyText(user?.email);
  const local = email === null ? "" : (email.split("@")[0] ?? "");
  return local !== "" ? local : "user";
}

/** The display name's first character in upper case, else "U". */
export function initialOf(name: string): string {
  const first = Array.from(name)[0];
  return first === undefined ? "U" : first.toUpperCase();
}

/** The avatar address when the user has one. */
export function avatarUrl(user: AuthUser | null | undefined): string | null {
  return nonEmptyText(user?.user_metadata?.avatar_url);
}
