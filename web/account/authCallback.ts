// The handling of sign-in callbacks that reach the page as deep links. Each address is handled on
// its own and nothing escapes: every failure becomes one auth error, reported through `report`.
export const CALLBACK_PREFIX = "qorvel://auth/callback";

/** What the handler needs of the sign-in client and the page. */
export interface CallbackDeps {
  exchangeCodeForSession(code: string): Promise<{ error: { message: string } | null; email?: string | null }>;
  setSession(tokens: { access_token: string; refresh_token: string }): Promise<{ error: { message: string } | null }>;
  /**
   * True when a Google sign-in begun in this page awaits its callback; asked once for every
   * callback, which ends the wait.
   */
  takeSignInWait(): boolean;
  /** Reports an auth error to the console and the sign-in dialog. */
  report(text: string): void;
  log(...parts: unknown[]): void;
}

export type CallbackOutcome =
  | "skipped"
  | "oauth-error"
  | "exchanged"
  | "exchange-failed"
  | "fragment-set"
  | "fragment-refused"
  | "fragment-ignored"
  | "neither"
  | "exception";

const SECRET_KEYS = new Set(["code", "access_token", "refresh_token", "provider_token", "provider_refresh_token"]);

function maskPairs(text: string): string {
  return text
    .split("&")
    .map((pair) => {
      const eq = pair.indexOf("=");
      if (eq < 0) return pair;
      let key = pair.slice(0, eq);
      try {
        key = decodeURIComponent(key.replace(/\+/g, " "));
      } catch {
        // an undecodable name is compared as it is
      }
      return SECRET_KEYS.has(key) ? `${pair.slice(0, eq)}=***` : pair;
    })
    .join("&");
}

/** The address with the values of the code and the tokens (query and fragment) replaced by "***". */
export function maskCallbackUrl(url: string): string {
  const hash = url.indexOf("#");
  const beforeHash = hash < 0 ? url : url.slice(0, hash);
  const fragment = hash < 0 ? null : url.slice(hash + 1);
  const query = beforeHash.indexOf("?");
  const head = query < 0 ? beforeHash : `${beforeHash.slice(0, query)}?${maskPairs(beforeHash.slice(query + 1))}`;
  return fragment === null ? head : `${head}#${maskPairs(fragment)}`;
}

function exceptionText(e: unknown): string {
  if (e instanceof Error) return e.message;
  return String(e);
}

/** Handles one callback address; never throws. */
export async function handleCallbackUrl(url: string, deps: CallbackDeps): Promise<CallbackOutcome> {
  try {
    if (!url.startsWith(CALLBACK_PREFIX)) {
      deps.log("[Auth] skipping non-auth URL:", maskCallbackUrl(url));
      return "skipped";
    }
    // Every callback answers the sign-in that awaits one, whatever it carries.
    const awaited = deps.takeSignInWait();
    const parsed = new URL(url);
    const query = parsed.searchParams;
    const oauthError = query.get("error") ?? query.get("error_description");
    if (oauthError !== null) {
      deps.report(`OAuth error: ${oauthError}`);
      return "oauth-error";
    }
    const code = query.get("code");
    if (code !== null) {
      deps.log("[Auth] PKCE code received, exchanging…");
      const { error, email } = await deps.exchangeCodeForSession(code);
      if (error) {
        deps.report(`exchangeCodeForSession 실패: ${error.message}`);
        return "exchange-failed";
      }
      deps.log("[Auth] session created:", email);
      return "exchanged";
    }
    const fragment = new URLSearchParams(parsed.hash.replace(/^#/, ""));
    const accessToken = fragment.get("access_token");
    const refreshToken = fragment.get("refresh_token");
    if (accessToken !== null && refreshToken !== null) {
      // Tokens in an address are taken only as the answer to this page's own sign-in.
      if (!awaited) return "fragment-ignored";
      deps.log("[Auth] fragment tokens received, setting session…");
      const { error } = await deps.setSession({ access_token: accessToken, refresh_token: refreshToken });
      if (error) {
        deps.report(`setSession 실패: ${error.message}`);
        return "fragment-refused";
      }
      deps.log("[Auth] session set from fragment");
      return "fragment-set";
    }
    deps.report(`callback URL에 code/token 둘 다 없음: ${maskCallbackUrl(url)}`);
    return "neither";
  } catch (e) {
    try {
      deps.report(`deep link 핸들러 예외: ${exceptionText(e)}`);
    } catch {
      // reporting failed too: nothing more to do for this address
    }
    return "exception";
  }
}

/** Handles the addresses of one delivery strictly one after the other; never throws. */
export async function handleCallbackUrls(urls: readonly string[], deps: CallbackDeps): Promise<CallbackOutcome[]> {
  const outcomes: CallbackOutcome[] = [];
  for (const url of urls) outcomes.push(await handleCallbackUrl(url, deps));
  return outcomes;
}
