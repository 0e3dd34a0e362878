import { useEffect, useRef, type ReactNode } from "react";
import { motion } from "motion/react";

/**
 * The modal frame of the document dialogs: a blurred backdrop over the whole window, above
 * everything else, and a box that grows in. A click on the backdrop or Escape (also from inside a
 * field of the dialog) dismisses; Escape then goes no further.
 */
export function DialogFrame(props: {
  testId: string;
  onDismiss: () => void;
  minWidth: number;
  maxWidth?: number;
  border: string;
  children: ReactNode;
}) {
  const dismiss = useRef(props.onDismiss);
  dismiss.current = props.onDismiss;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      dismiss.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
  return (
    <motion.div
      data-testid={props.testId}
      role="dialog"
      aria-modal="true"
      className="fixed inset-0 flex items-center justify-center"
      style={{ zIndex: 100000, background: "rgba(0,0,0,0.55)", backdropFilter: "blur(3px)", WebkitBackdropFilter: "blur(3px)" }}
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      transition={{ duration: 0.12 }}
      onClick={props.onDismiss}
      onKeyDown={(e) => e.stopPropagation()}
    >
      <motion.div
        data-testid={`${props.testId}-box`}
        className="rounded-[12px] p-4 text-white shadow-2xl"
        style={{
          minWidth: props.minWidth,
          maxWidth: props.maxWidth,
          background: "rgba(15,17,21,0.98)",
          border: `1px solid ${props.border}`,
        }}
        initial={{ scale: 0.92 }}
        animate={{ scale: 1 }}
        transition={{ duration: 0.15 }}
        onClick={(e) => e.stopPropagation()}
      >
        {props.children}
      </motion.div>
    </motion.div>
  );
}

export function DialogTitle({ children }: { children: ReactNode }) {
  return <div className="mb-2 font-mono text-[12px] font-bold">{children}</div>;
}

export function DialogMessage({ children }: { children: ReactNode }) {
  return (
    <div data-testid="dialog-message" className="whitespace-pre-line font-mono text-[11px] leading-relaxed text-white/80 [overflow-wrap:anywhere]">
      {children}
    </div>
  );
}
