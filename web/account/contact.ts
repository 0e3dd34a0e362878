// The contact form's request to the cloud service's contact function, and its limits.
export const CONTACT_PATH = "/functions/v1/contact";

export const CONTACT_LIMITS = {
  nameMax: 100,
  emailMax: 200,
  messageMin: 5,
  messageMax: 5000,
} as const;

export interface ContactFields {
  name: string;
  email: string;
  message: string;
  honeypot: string;
  startedAt: number;
}

export function contactEndpoint(cloudBase: string): string {
  return `${cloudBase.replace(/\/+$/, "")}${CONTACT_PATH}`;
}

/** The body with its keys in the order the contact function reads them. */
export function contactBody(fields: ContactFields): string {
  return JSON.stringify({
    name: fields.name,
    email: fields.email,
    message: fields.message,
    source: "app",
    honeypot: fields.honeypot,
    started_at: fields.startedAt,
  });
}

export function contactHeaders(anonKey: string): Record<string, string> {
  return { "Content-Type": "application/json", Authorization: `Bearer ${anonKey}`, apikey: anonKey };
}

/** The error text of a refused answer: its `error` when that is a non-empty text, else "error {status}". */
export function refusalText(status: number, body: unknown): string {
  const error = body !== null && typeof body === "object" ? (body as { error?: unknown }).error : undefined;
  return typeof error === "string" && error !== "" ? error : `error ${status}`;
}

/** Reads an answer's body as JSON; a body that is not JSON counts as an empty object. */
export async function readAnswerBody(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return {};
  }
}

export type ContactResult = { ok: true } | { ok: false; error: string };

/** Posts the message once; never throws. */
export async function sendContact(
  fields: ContactFields,
  cloudBase: string,
  anonKey: string,
  fetcher: typeof fetch = fetch,
): Promise<ContactResult> {
  try {
    const response = await fetcher(contactEndpoint(cloudBase), {
      method: "POST",
      headers: contactHeaders(anonKey),
      body: contactBody(fields),
    });
    const body = await readAnswerBody(response);
    if (!response.ok) return { ok: false, error: refusalText(response.status, body) };
    return { ok: true };
  } catch (e) {
    return { ok: false, error: e instanceof Error ? e.message : String(e) };
  }
}
