; The DOS engine's launcher: run inside the engine for each program, it
; reads the run from the file its command tail names, checks that the
; drives are there, enters the working directory, starts the program with
; 4B00h and records how it ended. The engine's shell never reads the
; program's name, directory or tail, so every byte DOS allows in them
; reaches the program as given.
;
; The run file, as host/exec/engine_launch.h writes it:
;   ASCIIZ   the drive letters that must be there ("CDY")
;   ASCIIZ   the result file ("Y:\ORVRC.DAT")
;   ASCIIZ   the working directory with its drive ("D:\WORK")
;   ASCIIZ   the program ("D:\BIN\PROG.COM")
;   byte     the command tail's length (0 to 126), then its bytes
; The result file, three bytes: a kind and a word.
;   'R'  the program ran: the word of function 4Dh (AL its return code,
;        AH how it ended)
;   'E'  4B00h failed: its DOS error
;   'D'  the working directory could not be entered: the DOS error
;   'M'  a drive is missing: its letter
;   'F'  the run file is unreadable or malformed: 0
;   'S'  written just before the program starts, and replaced when it ends:
;        left there, the engine was closed while the program ran
; Ends with 0 once the result is written, 255 when it cannot be.
        cpu 386                 ; the engine's PC; near conditional jumps
        org 100h

RUN_MAX equ 512

start:
        cld
        mov sp, stack_top
        ; Give back the memory past our end: the program gets it.
        mov bx, (image_end - start + 100h + 15) / 16
        mov ah, 4Ah
        int 21h

        ; The run file's name: the first word of our tail.
        call first_tail_word
        jc .no_name
        mov ax, 3D00h
        int 21h
        jc .no_name
        mov bx, ax
        mov ah, 3Fh
        mov cx, RUN_MAX
        mov dx, run
        int 21h
        pushf
        push ax
        mov ah, 3Eh
        int 21h
        pop ax
        popf
        jc .no_name
        mov [run_end], ax
        add word [run_end], run

        ; The drive letters, then the result file: from here on every
        ; failure can be recorded.
        mov si, run
        call field
        jc .no_name
        mov [drives], ax
        call field
        jc .no_name
        mov [result], ax
        call field
        jc .bad_file
        mov [directory], ax
        call field
        jc .bad_file
        mov [program], ax
        ; The tail: its length, then that many bytes, all inside the file.
        cmp si, [run_end]
        jae .bad_file
        lodsb
        cmp al, 126
        ja .bad_file
        xor ah, ah
        mov cx, ax
        add ax, si
        cmp ax, [run_end]
        ja .bad_file
        mov [tail], cl
        mov di, tail + 1
        rep movsb
        mov byte [di], 0Dh

        ; Every drive we mounted must be there: a mount the engine's own
        ; configuration prevented is a run that must not go ahead.
        mov si, [drives]
.drive: lodsb
        or al, al
        jz .drives_ok
        and al, 0DFh
        mov [code], al
        mov dl, al
        sub dl, 'A' - 1
        mov ah, 36h
        push si
        int 21h
        pop si
        cmp ax, 0FFFFh
        jne .drive
        mov byte [kind], 'M'
        jmp write_result
.drives_ok:

        ; The working directory: its drive, then the directory.
        mov si, [directory]
        mov dl, [si]
        and dl, 0DFh
        sub dl, 'A'
        mov ah, 0Eh
        int 21h
        mov ah, 19h
        int 21h
        cmp al, dl
        mov ax, 15              ; invalid drive
        jne .no_directory
        mov dx, [directory]
        mov ah, 3Bh
        int 21h
        jnc .entered
.no_directory:
        mov [code], ax
        mov byte [kind], 'D'
        jmp write_result
.entered:

        ; The two FCBs, from the tail's first two words, as a DOS shell
        ; fills them.
        mov si, tail + 1
        mov di, fcb1
        mov ax, 2901h
        int 21h
        mov di, fcb2
        mov ax, 2901h
        int 21h
        mov [params + 4], cs
        mov [params + 8], cs
        mov [params + 12], cs

        ; Started: what stays there if the engine is closed meanwhile.
        mov byte [kind], 'S'
        call save_result
        ; 4B00h keeps no register of ours but CS:IP.
        mov [saved_sp], sp
        mov [saved_ss], ss
        mov dx, [program]
        mov bx, params
        mov ax, 4B00h
        int 21h
        cli
        mov ss, [cs:saved_ss]
        mov sp, [cs:saved_sp]
        sti
        push cs
        pop ds
        push cs
        pop es
        jnc .ran
        mov [code], ax
        mov byte [kind], 'E'
        jmp write_result
.ran:   mov ah, 4Dh
        int 21h
        mov [code], ax
        mov byte [kind], 'R'
        jmp write_result

.bad_file:
        mov byte [kind], 'F'
        mov word [code], 0
        jmp write_result
.no_name:
        mov ax, 4CFFh
        int 21h

write_result:
        call save_result
        jc .failed
        mov ax, 4C00h
        int 21h
.failed:
        mov ax, 4CFFh
        int 21h

; Writes the result (kind and word) to the result file; carry when it
; could not.
save_result:
        mov dx, [result]
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc .done
        mov bx, ax
        mov dx, kind
        mov cx, 3
        mov ah, 40h
        int 21h
        pushf
        mov ah, 3Eh
        int 21h
        popf
.done:  ret

%include "tail_word.inc"

; The ASCIIZ field at SI inside the run file: AX its start, SI past its
; NUL. Carry when it has no NUL before the file's end.
field:
        mov ax, si
.next:  cmp si, [run_end]
        jae .none
        cmp byte [si], 0
        je .found
        inc si
        jmp .next
.found: inc si
        clc
        ret
.none:  stc
        ret

; The result: kind, then the word (the byte order the host reads).
kind    db 0
code    dw 0

; 4B00h's parameter block: the shell's environment, the tail, the FCBs.
params  dw 0
        dw tail, 0
        dw fcb1, 0
        dw fcb2, 0

; Work space past the file's end: the program is loaded above it.
code_end:
absolute code_end
        alignb 2
run_end   resw 1
drives    resw 1
result    resw 1
directory resw 1
program   resw 1
saved_sp  resw 1
saved_ss  resw 1
tail      resb 128
fcb1      resb 37
fcb2      resb 37
run       resb RUN_MAX + 1
          resb 256
stack_top:
image_end:
