; A .COM that runs the engine's own Z:\MOUNT.COM with its command tail
; ("X C:\SOME\DIR", say), then makes X:\OUT.TXT. Ends with 0 when it could,
; 1 when not (no X:, or a read-only one).
%include "files.inc"
org 100h
start:  mov sp, stack_top
        mov bx, (image_end - start + 100h + 15) / 16
        mov ah, 4Ah             ; give back what the child needs
        int 21h
        mov [block + 4], cs
        mov [block + 8], cs
        mov [block + 12], cs
        mov dx, mount
        mov bx, block
        mov ax, 4B00h
        int 21h
        mov ax, cs
        cli
        mov ss, ax
        mov sp, stack_top
        sti
        mov ds, ax
        mov es, ax
        make_file out_name
        mov ah, 3Eh
        int 21h
        exit_0_or_1

mount    db 'Z:\MOUNT.COM', 0
out_name db 'X:\OUT.TXT', 0
block    dw 0, 80h, 0, 5Ch, 0, 6Ch, 0
         times 256 db 0
stack_top:
image_end:
