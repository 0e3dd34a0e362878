import { useAppStore } from "../shell/store";
import { ContactModal } from "./ContactModal";
import { LoginScreen } from "./LoginScreen";

function text(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

/** The sign-in dialog and the contact form, over the frame. */
export function AccountDialogs() {
  const showLoginModal = useAppStore((s) => s.showLoginModal);
  const setShowLoginModal = useAppStore((s) => s.setShowLoginModal);
  const showContact = useAppStore((s) => s.showContact);
  const setShowContact = useAppStore((s) => s.setShowContact);
  const setShowSettings = useAppStore((s) => s.setShowSettings);
  const user = useAppStore((s) => s.auth.user);
  const meta = user?.user_metadata;
  return (
    <>
      {showLoginModal && <LoginScreen onClose={() => setShowLoginModal(false)} />}
      <ContactModal
        open={showContact}
        onClose={() => setShowContact(false)}
        onBackdropClick={() => {
          // The form belongs to the settings dialog beneath: its backdrop closes both.
          setShowContact(false);
          setShowSettings(false);
        }}
        defaultEmail={text(user?.email)}
        defaultName={text(meta?.full_name) ?? text(meta?.name)}
      />
    </>
  );
}
